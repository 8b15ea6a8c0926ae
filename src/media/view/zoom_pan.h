#pragma once

#include <array>

namespace media {

// Pinch zoom and pan of the picture, as a crop of its texture coordinates.
class ZoomPan {
 public:
  static constexpr float kMinScale = 1.0f;
  static constexpr float kMaxScale = 10.0f;

  // A zoom step (end 0) or the end of the gesture (end != 0), which commits the factor.
  // Zooming in adds the pinch's growth to the committed factor; zooming out multiplies.
  void setScale(float scale, int end);
  // Absolute pan offset in picture pixels; end != 0 changes nothing.
  void setMove(float x, float y, int end);
  bool isScaling() const { return m_scale != 1.0f; }
  float scale() const { return m_scale; }
  float committedScale() const { return m_currentscale; }

  // Texture coordinates of the quad's four corners (bottom left, bottom right, top left, top
  // right, as s, t pairs) for a w x h picture occupying sx x sy of its textures. Takes the
  // centre while unzoomed; pan is measured from that centre.
  std::array<float, 8> textureCoordinates(int w, int h, double sx, double sy);

 private:
  void clamp();

  float m_scale = 1.0f;
  float m_currentscale = 1.0f;
  double m_centerX = 0.5;
  double m_centerY = 0.5;
  float m_x = 0.0f;
  float m_y = 0.0f;
};

}  // namespace media

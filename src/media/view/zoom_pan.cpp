/*
 * Turns pinch and drag input into the part of the picture's texture to draw. setScale keeps a live
 * factor beside a committed one from which pinch steps are counted, and textureCoordinates crops
 * by the live factor around the centre remembered from the unzoomed picture.
 */
#include "media/view/zoom_pan.h"

namespace media {

void ZoomPan::clamp() {
  // Reaching a limit commits it as well, so later steps count from the limit.
  if (m_scale <= kMinScale) {
    m_scale = m_currentscale = kMinScale;
  } else if (m_scale >= kMaxScale) {
    m_scale = m_currentscale = kMaxScale;
  }
}

void ZoomPan::setScale(float scale, int end) {
  if (end) {
    m_currentscale = m_scale;
  } else if (scale >= 1.0f) {
    m_scale = m_currentscale + scale - 1.0f;
  } else {
    m_scale = m_currentscale * scale;
  }
  clamp();
}

void ZoomPan::setMove(float x, float y, int end) {
  if (end) return;
  m_x = x;
  m_y = y;
}

std::array<float, 8> ZoomPan::textureCoordinates(int w, int h, double sx, double sy) {
  clamp();
  if (m_scale == 1.0f) {
    m_centerX = sx / 2;
    m_centerY = sy / 2;
    // Bottom vertices take the last picture row, so the picture is upright.
    return {0, float(sy), float(sx), float(sy), 0, 0, float(sx), 0};
  }
  const double mx = sx * (m_x / w);
  const double my = sy * (m_y / h);
  const double cw = sx / m_scale;
  const double ch = sy / m_scale;
  double left = m_centerX - cw / 2 + mx;
  double top = m_centerY - ch / 2 + my;
  if (left < 0.00001) left = 0.000001;
  if (top < 0.00001) top = 0.00001;
  // Shifts the crop without resizing it: with sx 1 and scale 2, cw is 0.5, so a left of 0.7
  // becomes 0.5.
  if (left + cw > sx) left = sx - cw;
  if (top + ch > sy) top = sy - ch;
  return {float(left), float(top + ch), float(left + cw), float(top + ch),
          float(left), float(top),      float(left + cw), float(top)};
}

}  // namespace media

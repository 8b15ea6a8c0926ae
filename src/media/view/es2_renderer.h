#pragma once

#include <QOpenGLFunctions>
#include <memory>

#include "media/view/es_renderer.h"
#include "media/view/zoom_pan.h"

namespace media {

// Draws planar YUV 4:2:0 pictures through a GLSL ES 1.00-style shader (three single-channel
// luminance textures, the YUV to RGB conversion in the fragment shader), with pinch zoom and
// pan. Works on an ES 2 context or a desktop compatibility context.
class ES2Renderer : public ESRenderer, protected QOpenGLFunctions {
 public:
  // Needs a current context; nullptr when the shaders do not compile or link.
  static std::unique_ptr<ES2Renderer> create(std::shared_ptr<YuvPictureBuffer> frameData);
  ~ES2Renderer() override;

  void startRender() override;
  void overRender() override;
  void setyuvInfo(const uint8_t* data, int width, int height) override;
  void render() override;
  void render(int x, int y, int width, int height) override;
  bool resizeFromLayer(int pixelWidth, int pixelHeight) override;
  void setScale(float scale, int end) override { zoom_.setScale(scale, end); }
  bool isScaling() const override { return zoom_.isScaling(); }
  void setMove(float x, float y, int end) override { zoom_.setMove(x, y, end); }
  QImage snapshot(double scale) override;
  std::shared_ptr<YuvPictureBuffer> getBuffer() override { return frameData_; }

  // The context the renderer was made in and draws with; null after deleteBuffer().
  QOpenGLContext* mutilScreen() const { return context_; }
  // Lets go of the context: deletes the renderer's GL objects (the target it draws into is its
  // surface's) and leaves no context current when its own is. Only destruction may follow.
  void deleteBuffer();

 private:
  explicit ES2Renderer(std::shared_ptr<YuvPictureBuffer> frameData);
  bool loadShaders();
  bool compileShader(GLuint* shader, GLenum type, const char* source);
  void genTextures(int w, int h);
  void renderYUV(int w, int h);
  void releaseObjects();

  std::shared_ptr<YuvPictureBuffer> frameData_;
  QOpenGLContext* context_;
  const uint8_t* picture_ = nullptr;  // what the next draw uploads; null: frameData_
  int currentW_ = YuvPictureBuffer::WIDTH;
  int currentH_ = YuvPictureBuffer::HEIGHT;
  int backingWidth_ = 0;
  int backingHeight_ = 0;
  GLuint program_ = 0;
  GLuint textures_[3] = {0, 0, 0};  // Y on unit 0, U on unit 1, V on unit 2
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  ZoomPan zoom_;
};

}  // namespace media

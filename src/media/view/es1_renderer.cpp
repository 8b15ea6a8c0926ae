/*
 * Draws a turning test square with fixed-function GL, from arrays in client memory. create()
 * succeeds only when a desktop context is current and offers the 1.1 functions. resizeFromLayer()
 * must come before render(), since the viewport is 0 x 0 until then.
 */
#include "media/view/es1_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QOpenGLVersionFunctionsFactory>
#include <numbers>

#include "media/view/matrix_helpers.h"

namespace media {

std::unique_ptr<ES1Renderer> ES1Renderer::create() {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context || context->isOpenGLES()) return nullptr;
  auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_1_1>(context);
  if (!gl || !gl->initializeOpenGLFunctions()) return nullptr;
  // The function table belongs to the context, so the renderer keeps a plain pointer and must not
  // draw once that context is gone.
  return std::unique_ptr<ES1Renderer>(new ES1Renderer(gl));
}

void ES1Renderer::render() {
  static constexpr GLfloat kSquareVertices[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  static constexpr GLubyte kSquareColors[] = {255, 255, 0, 255, 0,   255, 255, 255,
                                              0,   0,   0, 0,   255, 0,   255, 255};
  gl_->glViewport(0, 0, backingWidth_, backingHeight_);
  float projection[16];
  // The space is 2 units wide and 3 high, so the unturned 1 x 1 square covers half the width and a
  // third of the height.
  mat4f_LoadOrtho(-1.0f, 1.0f, -1.5f, 1.5f, -1.0f, 1.0f, projection);
  gl_->glMatrixMode(GL_PROJECTION);
  gl_->glLoadMatrixf(projection);
  ++renders_;
  float modelview[16];
  // Degrees become radians here: the first call turns by 3 degrees (about 0.052) and call 120
  // completes the circle.
  mat4f_LoadZRotation(3.0f * static_cast<float>(renders_) * std::numbers::pi_v<float> / 180.0f,
                      modelview);
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glLoadMatrixf(modelview);
  gl_->glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  gl_->glClear(GL_COLOR_BUFFER_BIT);
  gl_->glVertexPointer(2, GL_FLOAT, 0, kSquareVertices);
  gl_->glEnableClientState(GL_VERTEX_ARRAY);
  gl_->glColorPointer(4, GL_UNSIGNED_BYTE, 0, kSquareColors);
  gl_->glEnableClientState(GL_COLOR_ARRAY);
  gl_->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl_->glDisableClientState(GL_VERTEX_ARRAY);
  gl_->glDisableClientState(GL_COLOR_ARRAY);
  gl_->glFlush();
}

bool ES1Renderer::resizeFromLayer(int pixelWidth, int pixelHeight) {
  backingWidth_ = pixelWidth;
  backingHeight_ = pixelHeight;
  return pixelWidth > 0 && pixelHeight > 0;
}

}  // namespace media

#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

#include "media/yuv_picture_buffer.h"

namespace media {

// What the video view asks of its renderer. Every operation runs with the view's GL context
// current and the target framebuffer bound; a renderer implements what it can, the rest does
// nothing (or returns nothing).
class ESRenderer {
 public:
  virtual ~ESRenderer() = default;

  // Viewport to the whole target, cleared to the clear colour.
  virtual void startRender() {}
  virtual void overRender() {}
  // The picture the next render(x, y, w, h) draws: planes in the shared layout, or nullptr for
  // the renderer's own buffer.
  virtual void setyuvInfo(const uint8_t* /*data*/, int /*width*/, int /*height*/) {}
  // A cleared target without a picture (or the fixed-function test figure).
  virtual void render() {}
  virtual void render(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  // The target's size in pixels after a layout.
  virtual bool resizeFromLayer(int /*pixelWidth*/, int /*pixelHeight*/) { return false; }
  virtual void setScale(float /*scale*/, int /*end*/) {}
  virtual bool isScaling() const { return false; }
  virtual void setMove(float /*x*/, float /*y*/, int /*end*/) {}
  // The bound target as an image of (pixels / scale) points at that scale.
  virtual QImage snapshot(double /*scale*/) { return {}; }
  // The buffer decoders write into; none for a renderer that draws no video.
  virtual std::shared_ptr<YuvPictureBuffer> getBuffer() { return nullptr; }
};

}  // namespace media

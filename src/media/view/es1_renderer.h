#pragma once

#include <memory>

#include "media/view/es_renderer.h"

class QOpenGLFunctions_1_1;

namespace media {

// The fallback when the programmable pipeline is missing: fixed-function GL that draws no
// video, only a test square turning 3 degrees further at each render().
class ES1Renderer : public ESRenderer {
 public:
  // Needs a current context with the fixed-function pipeline; nullptr without one.
  static std::unique_ptr<ES1Renderer> create();

  void render() override;
  bool resizeFromLayer(int pixelWidth, int pixelHeight) override;
  int renderCount() const { return renders_; }

 private:
  explicit ES1Renderer(QOpenGLFunctions_1_1* gl) : gl_(gl) {}

  QOpenGLFunctions_1_1* gl_;
  int backingWidth_ = 0;
  int backingHeight_ = 0;
  int renders_ = 0;  // the turn accumulates from call to call
};

}  // namespace media

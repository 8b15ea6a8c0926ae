// From a decoded picture handed to the video view to that picture on screen (Xvfb, Mesa),
// against the same round trip of a bare QOpenGLWidget that only clears: the cost of copying the
// picture in, uploading and drawing it. Needs the X display of scripts/test-env.sh.
#include <benchmark/benchmark.h>

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "display_bench.h"
#include "media/h264_decoder.h"
#include "media/view/eagl_view.h"
#include "test_pattern_encoder.h"

namespace {

// Runs the loop until the widget has put count frames on screen.
void waitForFrames(const QWidget& widget, const int& swapped, int count) {
  while (swapped < count && widget.isVisible()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
}

void ShowYuvToDrawn(benchmark::State& state) {
  media::EAGLView view;
  view.setAllowSetScreen(true);
  view.resize(1280, 720);
  int swapped = 0;
  QObject::connect(&view, &media::EAGLView::frameSwapped, [&] { ++swapped; });
  view.show();
  waitForFrames(view, swapped, 1);
  devsim::TestPatternEncoder encoder({1280, 720, 15, 2, 1});
  const auto frame = encoder.next();
  media::QvH264Decoder decoder;
  int w = 0, h = 0, key = 0;
  decoder.decodeH264Data(frame.bytes.data(), view.getBuffer().get(), w, h,
                         static_cast<int>(frame.bytes.size()), 1, key);
  for (auto _ : state) {
    const int target = swapped + 1;
    view.showYUV(w, h);
    waitForFrames(view, swapped, target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ShowYuvToDrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

class ClearingWidget : public QOpenGLWidget, protected QOpenGLFunctions {
 protected:
  void initializeGL() override { initializeOpenGLFunctions(); }
  void paintGL() override {
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

void BareRepaint(benchmark::State& state) {
  ClearingWidget widget;
  widget.resize(1280, 720);
  int swapped = 0;
  QObject::connect(&widget, &QOpenGLWidget::frameSwapped, [&] { ++swapped; });
  widget.show();
  waitForFrames(widget, swapped, 1);
  for (auto _ : state) {
    const int target = swapped + 1;
    widget.update();
    waitForFrames(widget, swapped, target);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareRepaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return runOnDisplay(argc, argv, "picture_handover_bench"); }

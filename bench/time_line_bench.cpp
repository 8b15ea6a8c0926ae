// The playback time line with 500 recordings: one redraw at each band of the scale, and every
// frame of a drag across the day. Baseline: the same redraws and drag of an empty time line.
// Frames are painted through the widget's backing store on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>

#include "live/time_line_view.h"

namespace {

constexpr double kWs = 375;
constexpr int kRecordings = 500;
constexpr int kStep = 24;  // points per frame: a brisk drag

// One scale inside each band, whole day to finest.
const double kBandScales[] = {kWs / 86400, kWs / 54000 * 0.99, kWs / 18000 * 0.99,
                              kWs / 9000 * 0.99, kWs / 1800};

std::vector<devices::VideoModel> recordings(bool empty) {
  std::vector<devices::VideoModel> list;
  if (empty) return list;
  // 500 recordings of about two minutes, packed over the whole day.
  for (int i = 0; i < kRecordings; ++i) {
    const int start = i * 86400 / kRecordings;
    list.push_back({start, start + 120, {}});
  }
  return list;
}

struct Line {
  explicit Line(bool empty) : view(nullptr, kWs) {
    view.resize(375, 150);
    view.show();
    view.drawVideoTimeWithDataSource(recordings(empty));
    QCoreApplication::processEvents();
  }
  void mouse(QEvent::Type type, QPointF at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  live::TimeLineView view;
};

void redraw(benchmark::State& state, bool empty) {
  Line line(empty);
  line.view.setScale(kBandScales[state.range(0)]);
  line.view.drawVideoTimeWithTime(30000);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    line.view.update();
    line.view.repaint();
  }
  state.counters["step_s"] = line.view.markStep();
  state.counters["marks"] = static_cast<double>(line.view.marks(375).size());
  state.counters["stretches"] = static_cast<double>(line.view.stretches(375).size());
}

void TimeLineRedraw(benchmark::State& state) { redraw(state, false); }
void EmptyTimeLineRedraw(benchmark::State& state) { redraw(state, true); }
BENCHMARK(TimeLineRedraw)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyTimeLineRedraw)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A drag from 00:00 across the day at the finest scale (band 4) or the whole-day one (band 0);
// each frame is one move handled and the view repainted.
void drag(benchmark::State& state, bool empty) {
  for (auto _ : state) {
    Line line(empty);
    line.view.setScale(kBandScales[state.range(0)]);
    line.view.drawVideoTimeWithTime(1);
    QCoreApplication::processEvents();
    const double span = 86400 * line.view.secTimeScale();
    std::vector<double> frames;
    const QPointF from(370, 75);
    line.mouse(QEvent::MouseButtonPress, from);
    for (double dx = 0; dx <= span; dx += kStep) {
      QElapsedTimer t;
      t.start();
      line.mouse(QEvent::MouseMove, from - QPointF(dx, 0));
      line.view.repaint();
      frames.push_back(t.nsecsElapsed() / 1e6);
    }
    line.mouse(QEvent::MouseButtonRelease, from - QPointF(span, 0));
    double sum = 0;
    for (double f : frames) sum += f;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["worst_ms"] = *std::max_element(frames.begin(), frames.end());
    state.counters["mean_ms"] = sum / frames.size();
    state.counters["end_s"] = line.view.selectedTime();
  }
}

void TimeLineDrag(benchmark::State& state) { drag(state, false); }
void EmptyTimeLineDrag(benchmark::State& state) { drag(state, true); }
BENCHMARK(TimeLineDrag)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyTimeLineDrag)->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

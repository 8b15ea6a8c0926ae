// History playback on the live screen against the simulated world in process, on loopback, with
// the picture on the X display (run it under scripts/test-env.sh).
// - Play tap to first playback picture: the play request (118) sent for a past day's recording
//   until its first picture is drawn.
// - Baseline, in the same run: the live picture asked for again (20, as closing the panel does)
//   until the first live picture is drawn.
// Each figure is a distribution (p50, p90 in ms) over the samples of its run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "live/live_room_view_controller.h"
#include "live/testing/live_stage.h"
#include "live/video_play_back_manager_view.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "recording_card.h"
#include "world.h"

namespace {

constexpr int kSamples = 20;
constexpr uint64_t kSecondUs = 1'000'000;

using Clock = std::chrono::steady_clock;
using live::testing::doorbellModel;
using live::testing::kDoorbell;
using live::testing::liveNavigation;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5))];
}

void report(benchmark::State& state, const std::vector<double>& samples) {
  state.counters["p50_ms"] = percentile(samples, 0.5);
  state.counters["p90_ms"] = percentile(samples, 0.9);
  state.counters["samples"] = double(samples.size());
}

std::shared_ptr<live::LiveRoomViewController> screen() {
  static auto* shared = new std::shared_ptr<live::LiveRoomViewController>(
      std::make_shared<live::LiveRoomViewController>());
  return *shared;
}

// The live screen playing, with yesterday's card (a minute every hour) on the doorbell.
const QString& yesterday() {
  static const QString day = [] {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate date = QDateTime::currentDateTime().toTimeZone(zone).date().addDays(-1);
    const uint64_t midnight =
        uint64_t(QDateTime(date, QTime(0, 0), zone).toMSecsSinceEpoch()) * 1000;
    live::testing::liveWorld().devices().find(kDoorbell)->setRecordings(
        devsim::recordingsEvery(midnight, 24, 3600 * kSecondUs, 60 * kSecondUs));
    auto s = screen();
    s->setDevModel(doorbellModel());
    liveNavigation().pushViewController(s, false);
    waitUntil([&] { return s->picturesShown() > 3; }, 30000);
    return date.toString(QStringLiteral("yyyy-MM-dd"));
  }();
  return day;
}

// From the play request to the first playback picture, each time at another hour's recording.
void PlayToFirstPlaybackPicture(benchmark::State& state) {
  const QString& day = yesterday();
  auto s = screen();
  auto* panel = s->historyPlaybackView();
  panel->setAnimationTime(0);
  panel->show();
  waitUntil([&] { return s->isPlayback(); });
  (void)drainMainQueue();
  std::vector<double> samples;
  int hour = 0;
  for (auto _ : state) {
    const int64_t before = s->playbackPicturesShown();
    const auto start = Clock::now();
    s->didClickPlayButtonWithState(1, (hour++ % 24) * 3600, day);
    if (!waitUntil([&] { return s->playbackPicturesShown() > before; }, 10000)) {
      state.SkipWithError("no playback picture");
      break;
    }
    const auto elapsed = Clock::now() - start;
    samples.push_back(ms(elapsed));
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    s->didClickPlayButtonWithState(2, 0, day);
    (void)drainMainQueue();
  }
  panel->hide();
  waitUntil([&] { return !s->isPlayback(); });
  report(state, samples);
}
BENCHMARK(PlayToFirstPlaybackPicture)
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The baseline: the live stream asked for again, to its first picture.
void LiveAgainToFirstPicture(benchmark::State& state) {
  yesterday();
  auto s = screen();
  std::vector<double> samples;
  for (auto _ : state) {
    s->severManager()->stopRevVideoAndAudioData();
    platform::testing::quietFor(300);  // the stream stops and the picture path drains
    const int64_t before = s->picturesShown();
    const auto start = Clock::now();
    s->severManager()->startRevVideoAndAudioData();
    if (!waitUntil([&] { return s->picturesShown() > before; }, 10000)) {
      state.SkipWithError("no live picture");
      break;
    }
    const auto elapsed = Clock::now() - start;
    samples.push_back(ms(elapsed));
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  report(state, samples);
}
BENCHMARK(LiveAgainToFirstPicture)
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::puts("playback_bench: needs an X display (run it under scripts/test-env.sh)");
    return 0;
  }
  QTemporaryDir home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  live::testing::signInDemoUser();
  liveNavigation();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Qt 6.4's PulseAudio engine may crash in the teardown of Qt's global objects: end here.
  std::fflush(nullptr);
  std::_Exit(0);
}

// History playback as a mode of the live session, driven alone (no screen) against the simulated
// world in process, on loopback, with the session's pictures in a view of the live screen's
// picture size alone in a window on the X display (run it under scripts/test-env.sh).
// - Play to first playback picture: the play request (118) sent for a past day's recording until
//   its first picture is on screen (frameSwapped), then the stop (120).
// - Baseline, in the same run: the live stream asked for again (20, as closing playback does)
//   until the first live picture is on screen.
// Each figure is a distribution (p50, p90 in ms) over the samples of its run.
#include <benchmark/benchmark.h>

#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "devices/device_model.h"
#include "display_bench.h"
#include "live/date_custom.h"
#include "live/session/live_session.h"
#include "live/session/live_stream_loops.h"
#include "media/view/eagl_view.h"
#include "platform/testing/wait.h"
#include "recording_card.h"
#include "stages/live_stage.h"
#include "stages/viewed_session.h"
#include "world.h"

namespace {

constexpr int kSamples = 20;
constexpr uint64_t kSecondUs = 1'000'000;

using Clock = std::chrono::steady_clock;
using live::HistoryPlaybackMode;
using live::testing::kDoorbell;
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

// The session in its view, with a wait for a picture on screen.
class BenchSession : public live::testing::ViewedSession {
 public:
  BenchSession() : ViewedSession(live::LiveEngines::ofProcess()) {
    QObject::connect(&view, &media::EAGLView::frameSwapped, [this] {
      if (onSwap) onSwap();
    });
  }

  // Runs the main loop until a picture is on screen for which `shown` holds.
  bool waitUntilDrawn(const std::function<bool()>& shown) {
    bool drawn = false;
    onSwap = [&] { drawn = drawn || shown(); };
    const bool ok = waitUntil([&] { return drawn; }, 10000);
    onSwap = nullptr;
    return ok;
  }

 private:
  std::function<void()> onSwap;
};

// The session streaming live, with yesterday's card (a minute every hour) on the doorbell.
struct Stage {
  BenchSession bench;
  QTimeZone zone = QTimeZone::systemTimeZone();
  QDate day;
  uint64_t midnightUs = 0;
};

Stage& stage() {
  static auto* shared = [] {
    auto* s = new Stage;
    s->day = QDateTime::currentDateTime().toTimeZone(s->zone).date().addDays(-1);
    s->midnightUs = uint64_t(QDateTime(s->day, QTime(0, 0), s->zone).toMSecsSinceEpoch()) * 1000;
    live::testing::liveWorld().devices().find(kDoorbell)->setRecordings(
        devsim::recordingsEvery(s->midnightUs, 24, 3600 * kSecondUs, 60 * kSecondUs));
    auto& session = *s->bench.session;
    session.start();
    waitUntil([&] { return session.loops().picturesShown() > 3; }, 30000);
    return s;
  }();
  return *shared;
}

// From the play request to the first playback picture on screen, each time at another hour's
// recording; the play window runs to the next midnight, as a tap on the time line asks.
void PlayToFirstPlaybackPicture(benchmark::State& state) {
  auto& s = stage();
  auto& session = *s.bench.session;
  auto& mode = session.historyPlayback();
  const uint64_t windowEndUs =
      uint64_t(QDateTime(s.day.addDays(1), QTime(0, 0), s.zone).toMSecsSinceEpoch()) * 1000;
  const auto secondOfDay = [zone = s.zone](uint64_t timeUs) {
    return live::DateCustom::standardTimeFromTimeInterval(double(timeUs), zone);
  };
  session.setIsPlayback(true);
  session.loops().resetPlayCounts();
  (void)drainMainQueue();
  std::vector<double> samples;
  int hour = 0;
  for (auto _ : state) {
    const int64_t before = mode.picturesShown();
    const uint64_t startUs = s.midnightUs + uint64_t(hour++ % 24) * 3600 * kSecondUs;
    const auto start = Clock::now();
    mode.setPlaybackState(HistoryPlaybackMode::kPlaying);
    mode.clearPlaybackLastTime();
    mode.play(windowEndUs, secondOfDay);
    session.sendPlaybackVideoDataInstruction(startUs, windowEndUs);
    if (!s.bench.waitUntilDrawn([&] { return mode.picturesShown() > before; })) {
      state.SkipWithError("no playback picture");
      break;
    }
    const auto elapsed = Clock::now() - start;
    samples.push_back(ms(elapsed));
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    session.loops().resetPlayCounts();
    mode.setPlaybackState(HistoryPlaybackMode::kStopped);
    session.sendStopPlaybackInstruction();
    (void)drainMainQueue();
  }
  session.setIsPlayback(false);
  session.severManager()->startRevVideoAndAudioData();
  report(state, samples);
}
BENCHMARK(PlayToFirstPlaybackPicture)
    ->Iterations(kSamples)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The baseline: the live stream asked for again, to its first picture on screen.
void LiveAgainToFirstPicture(benchmark::State& state) {
  auto& s = stage();
  auto& session = *s.bench.session;
  std::vector<double> samples;
  for (auto _ : state) {
    session.severManager()->stopRevVideoAndAudioData();
    platform::testing::quietFor(300);  // the stream stops and the picture path drains
    const int64_t before = session.loops().picturesShown();
    const auto start = Clock::now();
    session.severManager()->startRevVideoAndAudioData();
    if (!s.bench.waitUntilDrawn([&] { return session.loops().picturesShown() > before; })) {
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
  return runOnDisplay(argc, argv, "playback_bench", [] { live::testing::signInDemoUser(); });
}

// The live screen as the user reaches it, against the simulated world in process on loopback,
// picture on the X display, sound on PulseAudio (run it under scripts/test-env.sh).
// - Row tap to first picture: the device list's row tapped until the live screen's first picture
//   is on screen (frameSwapped). The baseline is live_session_bench's BareRoad, run beside it.
// - GUI-thread frame times: a 16 ms heartbeat on the main thread; each sample is the time
//   between two beats, so a main thread kept busy (painting, layout, input) shows as long
//   samples. Idle is the device list on screen with nothing streaming; then the live screen
//   streaming untouched, zooming (the scale changing with every beat, as a pinch changes it) and
//   panning (zoomed 3x, drags moving the picture through the window's mouse events).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "devices/device_list_entries.h"
#include "devices/view_controller.h"
#include "display_bench.h"
#include "live/live_room_entry.h"
#include "live/live_room_view_controller.h"
#include "live/live_video_view.h"
#include "media/view/eagl_view.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"
#include "stages/live_stage.h"
#include "world.h"

namespace {

constexpr int kSessions = 30;
constexpr int kBeatMs = 16;

using Clock = std::chrono::steady_clock;
using live::testing::kDoorbell;
using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
  return samples[index];
}

// The app's stack: the device list at the root of a navigation controller in the key window,
// opening one live screen through the list's live entry.
struct App {
  App() {
    devices::DeviceListEntries entries;
    entries.live = std::make_shared<live::LiveRoomEntry>(engines, [this] { return screen; });
    list = std::make_shared<devices::ViewController>(std::move(entries));
    navigation = std::make_shared<ui::NavigationController>(list);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
    waitUntil([&] { return list->isViewLoaded() && !list->refreshHeader()->isRefreshing(); },
              30000);
  }
  int doorbellRow() const {
    const auto& rows = list->dataSource();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->uuid == kDoorbell) return static_cast<int>(i);
    return -1;
  }
  bool listShown() const {
    return navigation->topViewController() == list.get() &&
           list->appearance() == ui::ViewController::Appearance::Appeared;
  }
  // Taps the doorbell's row; true once its first picture is on screen.
  bool open() {
    const uint64_t before = screen->drawnFrameTimeUs();
    bool drawn = false;
    watchSwaps();
    onSwap = [&] {
      if (screen->drawnFrameTimeUs() != before) drawn = true;
    };
    list->clickThumbImageViewWithIndex(doorbellRow());
    watchSwaps();
    const bool ok = waitUntil([&] { return drawn; }, 30000);
    onSwap = nullptr;
    return ok;
  }
  bool back() {
    screen->clickBaseBackButton(screen->backButton());
    return live::testing::waitUntilLiveIdle(*screen) && waitUntil([&] { return listShown(); });
  }
  void watchSwaps() {
    if (swaps || !screen->playEaglView()) return;
    swaps = QObject::connect(screen->playEaglView(), &media::EAGLView::frameSwapped, [this] {
      if (onSwap) onSwap();
    });
  }

  std::shared_ptr<live::LiveEngines> engines = live::LiveEngines::ofProcess();
  std::shared_ptr<live::LiveRoomViewController> screen =
      std::make_shared<live::LiveRoomViewController>(engines);
  std::shared_ptr<devices::ViewController> list;
  std::shared_ptr<ui::NavigationController> navigation;
  ui::Window window;
  QMetaObject::Connection swaps;
  std::function<void()> onSwap;
};

App& app() {
  static auto* shared = new App;
  return *shared;
}

void RowTapToFirstPicture(benchmark::State& state) {
  App& a = app();
  if (a.doorbellRow() < 0) {
    state.SkipWithError("the doorbell is not in the list");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!a.open()) {
      state.SkipWithError("no picture");
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000);
    if (!a.back()) {
      state.SkipWithError("the session did not end");
      break;
    }
  }
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p90_ms"] = percentile(ms, 0.9);
  state.counters["samples"] = double(ms.size());
}
BENCHMARK(RowTapToFirstPicture)
    ->Iterations(kSessions)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

enum class Activity { Idle, Streaming, Zooming, Panning };

// Every `kBeatMs`: `step` (the user's input, if any), then the time since the last beat.
std::vector<double> beatsFor(int seconds, const std::function<void(int)>& step) {
  std::vector<double> gaps;
  QElapsedTimer since;
  QElapsedTimer total;
  int beat = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(kBeatMs);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (since.isValid()) gaps.push_back(double(since.nsecsElapsed()) / 1e6);
    since.restart();
    if (step) step(beat++);
  });
  total.start();
  timer.start();
  while (total.elapsed() < seconds * 1000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  timer.stop();
  return gaps;
}

void GuiFrameTimes(benchmark::State& state) {
  const auto activity = static_cast<Activity>(state.range(0));
  App& a = app();
  std::vector<double> gaps;
  for (auto _ : state) {
    if (activity != Activity::Idle && !a.open()) {
      state.SkipWithError("no picture");
      break;
    }
    live::LiveVideoView* video = a.screen->videoView();
    std::function<void(int)> step;
    if (activity == Activity::Zooming) {
      // From 1x to 3x and back over two seconds.
      step = [video](int beat) {
        const int phase = beat % 125;
        const double t = phase < 63 ? phase / 62.0 : (124 - phase) / 61.0;
        video->setZoomScale(1.0 + 2.0 * t, false);
      };
    } else if (activity == Activity::Panning) {
      video->setZoomScale(3.0, false);
      // Drags of 20 moves of 6 points, alternately left and right, across the picture.
      step = [video](int beat) {
        QWidget* target = video->viewport();
        const int move = beat % 22;
        const int direction = (beat / 22) % 2 == 0 ? -1 : 1;
        const QPoint from = target->rect().center() - QPoint(direction * 60, 0);
        const QPoint at = from + QPoint(direction * 6 * std::min(move, 20), 0);
        if (move == 0)
          mouse::press(target, from, 0);
        else if (move <= 20)
          mouse::move(target, at, 0);
        else
          mouse::release(target, at, 0);
      };
    }
    gaps = beatsFor(int(state.range(1)), step);
    if (activity == Activity::Zooming || activity == Activity::Panning)
      video->setZoomScale(1.0, false);
    if (activity != Activity::Idle && !a.back()) {
      state.SkipWithError("the session did not end");
      break;
    }
  }
  state.counters["p50_ms"] = percentile(gaps, 0.5);
  state.counters["p99_ms"] = percentile(gaps, 0.99);
  state.counters["worst_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
  state.counters["samples"] = double(gaps.size());
}
BENCHMARK(GuiFrameTimes)
    ->ArgNames({"activity", "seconds"})
    ->Args({int(Activity::Idle), 15})
    ->Args({int(Activity::Streaming), 15})
    ->Args({int(Activity::Zooming), 15})
    ->Args({int(Activity::Panning), 15})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runOnDisplay(argc, argv, "live_screen_bench", [] {
    live::testing::liveWorld();
    live::testing::signInDemoUser();
  });
}

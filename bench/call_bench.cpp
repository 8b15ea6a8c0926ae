// Doorbell calls against the simulated world in process, on loopback (run it under
// scripts/test-env.sh: the live picture is drawn on the X display).
// - Press to ring: the doorbell pressed in the cloud (call id, still, VoIP push) until the call
//   screen's panel is up and its notification sent, against a plain remote push from the same
//   push service to the app's delegate.
// - Answer to first picture: the call answered on the call screen until the doorbell's live
//   view shows its first picture, against opening the same live view from the list.
// Each figure is a distribution (p50, p99) over the samples of its run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "cloud_devices.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "doorbell_press.h"
#include "live/live_room_entry.h"
#include "live/live_room_view_controller.h"
#include "platform/call_screen_desktop.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "push_server.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/view_controller_voip.h"
#include "shell/web_socket_push_service.h"
#include "stages/live_stage.h"
#include "world.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::waitUntil;

constexpr const char* kDoorbell = "PLLANDEV000000000001";
constexpr int kRings = 100;
constexpr int kAnswers = 15;

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5))];
}

void report(benchmark::State& state, const std::vector<double>& ms) {
  state.counters["p50_ms"] = percentile(ms, 0.5);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  state.counters["samples"] = double(ms.size());
}

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The app's call road: the push channel into the system call manager on the desktop call
// screen (fake notifications), the device list with its call handling and live view.
struct CallApp : PushServiceDelegate, std::enable_shared_from_this<CallApp> {
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::shared_ptr<platform::DesktopCallScreen> screen =
      std::make_shared<platform::DesktopCallScreen>(notifications);
  std::shared_ptr<shell::CallKitManager> calls = shell::CallKitManager::create(screen);
  std::shared_ptr<live::LiveRoomEntry> liveEntry =
      std::make_shared<live::LiveRoomEntry>(live::LiveEngines::ofProcess());
  std::shared_ptr<devices::ViewController> list;
  ui::Window window;
  std::unique_ptr<WebSocketPushService> push;
  int remotePushes = 0;
  std::string voipToken;
  std::string remoteToken;

  void didUpdatePushToken(PushKind kind, const QByteArray& token) override {
    (kind == PushKind::Voip ? voipToken : remoteToken) =
        PushService::tokenText(token).toStdString();
  }
  void didReceivePush(PushKind kind, const QVariantMap& payload) override {
    if (kind == PushKind::Voip) {
      calls->handleIncomingCall(payload);
    } else {
      ++remotePushes;
    }
  }
};

CallApp& app() {
  static auto* made = [] {
    // Shared, so the push channel may hold it as its delegate; kept for the run.
    auto* a = (new std::shared_ptr<CallApp>(std::make_shared<CallApp>()))->get();
    live::testing::signInDemoUser();
    live::SystemCallEnder::install(a->calls);
    devices::DeviceListEntries entries;
    entries.live = a->liveEntry;
    entries.calls = std::make_shared<shell::ViewControllerVoIP>(shell::ViewControllerVoIP::Services{
        a->calls, shell::CallManager::create(a->notifications), std::make_shared<MainQueueClock>(),
        [] { return false; }});
    a->list = std::make_shared<devices::ViewController>(std::move(entries));
    a->window.setRootViewController(std::make_shared<ui::NavigationController>(a->list));
    a->window.makeKeyAndVisible();
    a->push = std::make_unique<WebSocketPushService>(
        QUrl(QString::fromStdString(live::testing::liveWorld().pushUrl())),
        std::make_shared<MainQueueClock>());
    a->push->setDelegate(a->weak_from_this());
    a->push->start();
    if (!waitUntil([a] {
          return a->push->connected() && !a->voipToken.empty() &&
                 devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(
                     kDoorbell);
        })) {
      std::fprintf(stderr, "call_bench: not ready (channel %d, token %d, list %d)\n",
                   int(a->push->connected()), int(!a->voipToken.empty()),
                   int(a->list->dataSource().size()));
    }
    return a;
  }();
  return *made;
}

void PressToRing(benchmark::State& state) {
  CallApp& a = app();
  auto& world = live::testing::liveWorld();
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kRings; ++i) {
      const size_t banners = a.notifications->banners().size();
      const auto start = Clock::now();
      // The cloud sends the press to the users' bound tokens; this app's is named directly.
      world.pushServer().deliver("voip", a.voipToken, world.presses().press(kDoorbell));
      const bool rang = waitUntil([&] {
        const QUuid call = a.calls->uuid();
        return !call.isNull() && a.screen->panel(call) &&
               a.notifications->banners().size() > banners;
      });
      if (!rang) return state.SkipWithError("no ring");
      ms.push_back(since(start));
      a.screen->userEnd(a.calls->uuid());
      waitUntil([&] {
        return a.calls->uuid().isNull() && a.calls->isIdle() && a.notifications->banners().empty();
      });
    }
  }
  report(state, ms);
}
BENCHMARK(PressToRing)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a press costs the cloud before its push leaves: the doorbell's still.
void PressStill(benchmark::State& state) {
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kRings; ++i) {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(devsim::testPatternJpeg(1765500000000000ULL + i * 66000ULL));
      ms.push_back(since(start));
    }
  }
  report(state, ms);
}
BENCHMARK(PressStill)->Iterations(1)->Unit(benchmark::kMillisecond);

void RemotePushToDelegate(benchmark::State& state) {
  CallApp& a = app();
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kRings; ++i) {
      const int before = a.remotePushes;
      const auto start = Clock::now();
      live::testing::liveWorld().pushServer().deliver(
          "remote", a.remoteToken, R"({"type":0,"aps":{"name":"Front door","message":"Motion"}})");
      if (!waitUntil([&] { return a.remotePushes > before; })) return state.SkipWithError("lost");
      ms.push_back(since(start));
    }
  }
  report(state, ms);
}
BENCHMARK(RemotePushToDelegate)->Iterations(1)->Unit(benchmark::kMillisecond);

std::shared_ptr<live::LiveRoomViewController> liveScreen() {
  return std::dynamic_pointer_cast<live::LiveRoomViewController>(app().list->liveVC());
}

// The live view is in front and has fitted its first picture.
bool pictureShown() {
  auto screen = liveScreen();
  return waitUntil(
      [&] {
        return app().list->navigationController()->topViewController() == screen.get() &&
               screen->isUpdateFrameOnce();
      },
      30000);
}

void leave() {
  liveScreen()->clickBaseBackButton();
  if (!live::testing::waitUntilLiveIdle(*liveScreen()))
    std::fprintf(stderr, "call_bench: session did not end\n");
}

void AnswerToFirstPicture(benchmark::State& state) {
  CallApp& a = app();
  auto& world = live::testing::liveWorld();
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kAnswers; ++i) {
      world.pushServer().deliver("voip", a.voipToken, world.presses().press(kDoorbell));
      if (!waitUntil([&] { return !a.calls->uuid().isNull() && a.calls->isIdle(); }))
        return state.SkipWithError("no ring");
      const auto start = Clock::now();
      a.screen->userAnswer(a.calls->uuid());
      if (!pictureShown()) return state.SkipWithError("no picture");
      ms.push_back(since(start));
      leave();
    }
  }
  report(state, ms);
}
BENCHMARK(AnswerToFirstPicture)->Iterations(1)->Unit(benchmark::kMillisecond);

void OpenFromListToFirstPicture(benchmark::State& state) {
  CallApp& a = app();
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < kAnswers; ++i) {
      const auto start = Clock::now();
      a.list->setDevModel(
          devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(kDoorbell));
      a.list->pushToLiveVC();
      if (!pictureShown()) return state.SkipWithError("no picture");
      ms.push_back(since(start));
      leave();
    }
  }
  report(state, ms);
}
BENCHMARK(OpenFromListToFirstPicture)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
  QApplication application(argc, argv);
  live::testing::liveWorld();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(nullptr);
  std::_Exit(0);
}

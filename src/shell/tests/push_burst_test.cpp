#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "call_test_support.h"
#include "local_world.h"
#include "platform/call_screen_desktop.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "push_server.h"
#include "shell/alert_controller_custom.h"
#include "shell/call_kit_manager.h"
#include "shell/push_event_handler.h"
#include "shell/web_socket_push_service.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// The app's push road: the channel from the simulated push service, tips to the push alerts
// over the window, rings to the call manager on the desktop call screen. Each push notes how
// many alerts and calls wait behind the one in front.
class BurstApp : public PushServiceDelegate {
 public:
  void didUpdatePushToken(PushKind kind, const QByteArray& token) override {
    (kind == PushKind::Voip ? voipToken : remoteToken) =
        PushService::tokenText(token).toStdString();
  }
  void didReceivePush(PushKind kind, const QVariantMap& payload) override {
    ++received;
    if (kind == PushKind::Voip) {
      calls->handleIncomingCall(payload);
    } else {
      // As the device list hands a remote push on.
      platform::MainQueue::async([events = events, payload] { events->handlePushEvents(payload); });
    }
    mostAlertsWaiting = std::max(mostAlertsWaiting, shell::AlertControllerCustom::waitingCount());
    mostCallsWaiting = std::max(mostCallsWaiting, calls->waiting());
  }

  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::shared_ptr<platform::DesktopCallScreen> screen =
      std::make_shared<platform::DesktopCallScreen>(notifications);
  std::shared_ptr<shell::CallKitManager> calls = shell::CallKitManager::create(screen);
  std::shared_ptr<shell::PushEventHandler> events =
      std::make_shared<shell::PushEventHandler>(nullptr);
  std::string voipToken;
  std::string remoteToken;
  int received = 0;
  int mostAlertsWaiting = 0;
  size_t mostCallsWaiting = 0;
};

class PushBurst : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setRootViewController(std::make_shared<ui::ViewController>());
    window.makeKeyAndVisible();
    channel->setDelegate(app);
    channel->start();
    ASSERT_TRUE(waitUntil([&] { return channel->connected() && !app->voipToken.empty(); }));
  }
  void TearDown() override {
    channel->stop();
    if (!app->calls->uuid().isNull()) app->screen->userEnd(app->calls->uuid());
    EXPECT_TRUE(waitUntil([&] { return app->calls->uuid().isNull() && app->calls->isIdle(); }));
    window.rootViewController()->dismissViewController(false);
    EXPECT_TRUE(drainMainQueue());
  }

  static std::string tip(int n) {
    return R"({"type":20,"aps":{"name":"Cloud","message":"tip )" + std::to_string(n) + R"("}})";
  }
  static std::string ring(const QUuid& guid) {
    return R"({"uid":"PLLANDEV000000000001","guid":")" +
           guid.toString(QUuid::WithoutBraces).toStdString() +
           R"(","device":"1","aps":{"name":"Front door"}})";
  }
  // Sends `count` tips and as many rings; true once the last of each is in front.
  bool burst(int count) {
    const int before = app->received;
    QUuid last;
    for (int i = 0; i < count; ++i) {
      world->pushServer().deliver("remote", app->remoteToken, tip(i));
      last = QUuid::createUuid();
      world->pushServer().deliver("voip", app->voipToken, ring(last));
    }
    const QString lastTip = QStringLiteral("tip %1").arg(count - 1);
    return waitUntil(
               [&] {
                 auto* alert = dynamic_cast<ui::AlertController*>(
                     window.rootViewController()->presentedViewController());
                 return app->received == before + 2 * count && alert &&
                        alert->message() == lastTip && app->calls->uuid() == last &&
                        app->calls->isIdle();
               },
               120000) &&
           drainMainQueue();
  }

  devsim::LocalWorld world;
  ui::Window window;
  std::shared_ptr<BurstApp> app = std::make_shared<BurstApp>();
  std::unique_ptr<WebSocketPushService> channel = std::make_unique<WebSocketPushService>(
      QUrl(QString::fromStdString(world->pushUrl())), std::make_shared<MainQueueClock>());
};

// Only one alert and one call are in front at a time: a burst of 300 tips and 300 rings leaves
// at most a few of them waiting, the newest in front. What the burst costs the main thread and
// the memory is push_burst_bench's.
TEST_F(PushBurst, ABurstOfTipsAndRingsKeepsFewWaitingAndTheNewestInFront) {
  ASSERT_TRUE(burst(300));
  EXPECT_LE(app->mostAlertsWaiting, 1);
  EXPECT_LE(app->mostCallsWaiting, shell::CallKitManager::kWaitingKept);
}

}  // namespace

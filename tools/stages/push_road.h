#pragma once

#include <QUuid>
#include <memory>
#include <string>

#include "local_world.h"
#include "platform/call_screen_desktop.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"
#include "platform/user_notifications.h"
#include "push_server.h"
#include "shell/call_kit_manager.h"
#include "shell/push_event_handler.h"
#include "shell/web_socket_push_service.h"

namespace stages {

// The app's push road: tips to the push alerts over the window, rings to the call manager on the
// desktop call screen (fake notifications); or, `handled` false, only counted, which is what the
// channel itself costs.
class PushRoad : public PushServiceDelegate {
 public:
  void didUpdatePushToken(PushKind kind, const QByteArray& token) override {
    (kind == PushKind::Voip ? voipToken : remoteToken) =
        PushService::tokenText(token).toStdString();
  }
  void didReceivePush(PushKind kind, const QVariantMap& payload) override {
    ++received;
    if (!handled) return;
    if (kind == PushKind::Voip) {
      calls->handleIncomingCall(payload);
    } else {
      // As the device list hands a remote push on.
      platform::MainQueue::async([events = events, payload] { events->handlePushEvents(payload); });
    }
  }

  bool handled = true;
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
};

// `Road` on the channel from the simulated push service, over a window of its own.
template <class Road>
struct PushRoadStage {
  devsim::LocalWorld world;
  ui::Window window;
  std::shared_ptr<Road> app = std::make_shared<Road>();
  std::unique_ptr<WebSocketPushService> channel = std::make_unique<WebSocketPushService>(
      QUrl(QString::fromStdString(world->pushUrl())), std::make_shared<MainQueueClock>());

  // True once the channel is up and has both tokens.
  bool start() {
    window.setRootViewController(std::make_shared<ui::ViewController>());
    window.makeKeyAndVisible();
    channel->setDelegate(app);
    channel->start();
    return platform::testing::waitUntil(
        [&] { return channel->connected() && !app->voipToken.empty(); });
  }
  // The message of the alert in front, empty for none.
  QString alertShown() {
    auto* alert =
        dynamic_cast<ui::AlertController*>(window.rootViewController()->presentedViewController());
    return alert ? alert->message() : QString();
  }
  // Ends the call in front and closes the alert; false if that does not settle.
  bool clear() {
    if (!app->calls->uuid().isNull()) app->screen->userEnd(app->calls->uuid());
    const bool ended = platform::testing::waitUntil(
        [&] { return app->calls->uuid().isNull() && app->calls->isIdle(); });
    window.rootViewController()->dismissViewController(false);
    return platform::testing::drainMainQueue() && ended;
  }

  static std::string tip(int n) {
    return R"({"type":20,"aps":{"name":"Cloud","message":"tip )" + std::to_string(n) + R"("}})";
  }
  static std::string ring(const QUuid& guid) {
    return R"({"uid":"PLLANDEV000000000001","guid":")" +
           guid.toString(QUuid::WithoutBraces).toStdString() +
           R"(","device":"1","aps":{"name":"Front door"}})";
  }
};

}  // namespace stages

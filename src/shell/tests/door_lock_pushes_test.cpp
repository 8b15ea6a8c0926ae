// A door lock's pushes through the whole app against the simulated cloud: the running app
// shows a lock's event as any device event, with the push's message; the push the app was
// launched with shows the lock's own text once the device list has its devices.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "account/user_login_model.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "cloud_push_tokens.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "lock_record_text.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "push_uploads.h"
#include "shell/app_delegate.h"
#include "shell/door_lock_event_texts.h"
#include "shell/push_event_handler.h"
#include "shell/root_tab_bar_controller.h"
#include "shell/user_bind_push_info.h"
#include "shell/web_socket_push_service.h"
#include "shell_stage.h"

namespace {

using platform::Strings;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// Sends one lock payload through the app in four ways and compares the alert that comes up over
// the tabs. launch() builds a fresh app on the simulated cloud and waits until it knows the lock
// and has bound its push token; a running case then pushes through the cloud, while a launch case
// hands the payload in as launch options. The session, the stored defaults and the device registry
// outlive an app, so SetUp and TearDown put them in order around it.
constexpr const char* kLock = "PLLOCK00000000000001";

class DoorLockPushes : public shell_testing::ShellStage {
 protected:
  void SetUp() override {
    ShellStage::SetUp();
    forgetPushTokens();
    const auto demo = world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(demo->username));
    session.setToken(QString::fromStdString(demo->token));
    // launch() does not sign in by itself, so the session has to be stored before it runs.
    session.saveToDefaults(account::LoginKind::Account);
  }
  void TearDown() override {
    // The app goes first, while the session and device records it uses are still there.
    quit();
    account::UserLoginModel::shareManager().setToken({});
    for (const char* key : {account::kUsernameKey, account::kUserTokenKey}) defaults().remove(key);
    forgetPushTokens();
    // The registry is shared by the whole process; a lock record left in it would satisfy the wait
    // in a later test's launch() at once.
    devices::GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
    ShellStage::TearDown();
  }
  static void forgetPushTokens() {
    for (const char* key :
         {UserBindPushInfo::kVoipTokenKey, UserBindPushInfo::kRemoteTokenKey,
          WebSocketPushService::kVoipTokenKey, WebSocketPushService::kRemoteTokenKey})
      defaults().remove(key);
  }

  // Starts the app as the demo user, its device list dispatching pushes as the app's does, and
  // waits for the lock's record and the push channel.
  void launch(const QVariantMap& push = {}) {
    // On the first launch there is no app and this merely drains the queue; later it ends the
    // previous app before the next is built.
    quit();
    AppDelegate::Services services;
    services.push = std::make_shared<WebSocketPushService>(
        QUrl(QString::fromStdString(world->pushUrl())), std::make_shared<MainQueueClock>());
    services.notifications = std::make_shared<platform::FakeUserNotifications>();
    services.network = network;
    services.screens.deviceList = [] {
      devices::DeviceListEntries entries;
      entries.push = std::make_shared<shell_testing::PushTokenUpload>();
      // Has to be built before the next line moves entries away.
      entries.pushEvents = std::make_shared<shell::PushEventHandler>(entries.live);
      return std::make_shared<devices::ViewController>(std::move(entries));
    };
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    // Without a push the options stay empty, with no remote-notification key at all, which makes
    // it an ordinary start.
    app->didFinishLaunchingWithOptions(
        push.isEmpty() ? QVariantMap()
                       : QVariantMap{{AppDelegate::kLaunchOptionsRemoteNotificationKey, push}});
    ASSERT_TRUE(waitUntil([&] {
      return devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(kLock) &&
             !world->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).remote.empty();
    }));
  }
  // Draining after the reset lets work the old app had queued run out before anything else is
  // started or cleared.
  void quit() {
    app.reset();
    ASSERT_TRUE(drainMainQueue());
  }
  // "title|message|buttons" of the alert over the tabs, "" for none.
  std::string shown() {
    // The cast gives null both when nothing is presented and when the presented screen is no
    // alert, so both read as "".
    auto* alert =
        dynamic_cast<ui::AlertController*>(app->rootViewController()->presentedViewController());
    if (!alert) return {};
    QStringList buttons;
    for (const auto& action : alert->actions()) buttons << action.title;
    return (alert->title() + "|" + alert->message() + "|" + buttons.join(",")).toStdString();
  }

  // Declared before app, so it is destroyed after it.
  devsim::LocalWorld world;
  std::shared_ptr<AppDelegate> app;
};

TEST_F(DoorLockPushes, EachEventTypeReachesItsHandlerRunningOrAtLaunch) {
  // The two records differ on purpose: "other" carries event 12 with content 01, "info" carries
  // event 11 with content 00. Type 5 is expected to show the first and type 6 the second, so a
  // handler that reads the wrong field gives the wrong text.
  const QString addUser =
      shell_testing::lockRecordText(R"({"event_type":"12","content":"01","user_id":"3"})");
  const QString locked = shell_testing::lockRecordText(R"({"event_type":"11","content":"00"})");
  // While the app runs, title and message come from the push's aps part, whichever type it has,
  // and there are two buttons.
  const std::string alarm =
      "Garden gate lock|Door lock event|" +
      (Strings::get("ConfigViewLanguage12") + "," + Strings::get("DeviceViewLanguage5"))
          .toStdString();
  // At launch the message is the lock's own text, with a single button.
  const auto tip = [](const QString& text) {
    return ("Garden gate lock|" + text + "|" + Strings::get("ConfigViewLanguage31")).toStdString();
  };
  struct Case {
    const char* name;
    bool atLaunch;
    int type;
    std::string expected;
  };
  // The record's digits are read as hexadecimal: "12" and "01" become 0x12 and 0x01.
  const Case cases[] = {
      {"running, lock event", false, 5, alarm},
      {"running, lock record", false, 6, alarm},
      {"launch, lock event", true, 5, tip(DoorLockEventTexts::doorLockType5Message(0x12, 0x01))},
      {"launch, lock record", true, 6, tip(DoorLockEventTexts::doorLockType6Message(0x11, 0x00))},
  };
  bool running = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantMap push{
        {"type", c.type},
        {"uid", kLock},
        {"other", addUser},
        {"info", locked},
        {"aps", QVariantMap{{"name", "Garden gate lock"}, {"message", "Door lock event"}}}};
    if (c.atLaunch) {
      launch(push);
      // This app was started with a push, so a running case placed after it would need a launch of
      // its own.
      running = false;
    } else {
      // The running app's pushes share one launch.
      if (!running) launch();
      running = true;
      // Both running cases expect the same text, so an alert left from the first would pass for
      // the second's.
      if (app->rootViewController()->presentedViewController())
        app->rootViewController()->dismissViewController(false);
      ASSERT_TRUE(drainMainQueue());
      ASSERT_TRUE(
          world->push(devsim::CloudAccounts::kDemoUser, "remote",
                      QJsonDocument(QJsonObject::fromVariantMap(push)).toJson().toStdString()));
    }
    // Waits for some alert rather than the expected one, so a wrong text is printed by the
    // comparison instead of ending as a timeout.
    ASSERT_TRUE(waitUntil([&] { return !shown().empty(); }));
    EXPECT_EQ(shown(), c.expected);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QGuiApplication>
#include <QWindow>

#include "account/user_login_model.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "cloud_push_tokens.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "doorbell_press.h"
#include "fake_notification_server.h"
#include "live/call_view.h"
#include "live/live_room_entry.h"
#include "live/live_room_view_controller.h"
#include "live/session/live_engines.h"
#include "local_world.h"
#include "platform/application.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/config.h"
#include "platform/freedesktop_notifications.h"
#include "platform/notification_center.h"
#include "platform/testing/wait.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/user_defaults.h"
#include "private_bus.h"
#include "push_uploads.h"
#include "shell/app_delegate.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/user_bind_push_info.h"
#include "shell/view_controller_voip.h"
#include "shell/web_socket_push_service.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

constexpr const char* kDoorbell = "PLLANDEV000000000001";
constexpr const char* kCamera = "PLCAM000000000000001";

using shell_testing::PushTokenUpload;

// The whole app on the X display against the simulated world, signed in as the demo user, its
// pushes on the world's push channel, its notifications on a private bus.
class DoorbellCall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the X display";
    ASSERT_TRUE(bus.isRunning());
    ASSERT_TRUE(service.serve(platform::FreedesktopNotifications::kPath, &server));
    auto& defaults = platform::UserDefaults::standard();
    const auto demo = world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
    defaults.setInteger(account::kIsLoginTypeKey, int64_t(account::LoginKind::Account));
    defaults.setString(account::kUsernameKey, QString::fromStdString(demo->username));
    defaults.setString(account::kUserTokenKey, QString::fromStdString(demo->token));
    defaults.synchronize();

    notifications = std::make_shared<platform::FreedesktopNotifications>(bus.connect("app"));
    callScreen = std::make_shared<platform::DesktopCallScreen>(notifications);
    systemCalls = shell::CallKitManager::create(callScreen);
    inAppCalls = shell::CallManager::create(notifications);
    live::SystemCallEnder::install(systemCalls);

    AppDelegate::Services services;
    services.push = std::make_shared<WebSocketPushService>(
        QUrl(QString::fromStdString(world->pushUrl())), std::make_shared<MainQueueClock>());
    services.notifications = notifications;
    services.systemCalls = systemCalls;
    services.inAppCalls = inAppCalls;
    services.screens.deviceList = [this] {
      devices::DeviceListEntries entries;
      entries.push = std::make_shared<PushTokenUpload>();
      entries.live = liveEntry;
      entries.calls =
          std::make_shared<shell::ViewControllerVoIP>(shell::ViewControllerVoIP::Services{
              systemCalls, inAppCalls, std::make_shared<MainQueueClock>(), {}});
      auto made = std::make_shared<devices::ViewController>(std::move(entries));
      list = made;
      return made;
    };
    services.startCrashReporter = [] {};
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    ASSERT_TRUE(app->didFinishLaunchingWithOptions({}));
    ASSERT_TRUE(waitUntil([&] {
      auto l = list.lock();
      return l &&
             devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(kCamera) &&
             !world->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).voip.empty();
    }));
    platform::Application::shared().setApplicationState(platform::Application::State::Active);
  }
  void TearDown() override {
    live::SystemCallEnder::install(nullptr);
    if (auto screen = liveScreen()) screen->clickBaseBackButton();
    live::CallView::hidden();
    app.reset();
    EXPECT_TRUE(drainMainQueue());
  }

  std::shared_ptr<live::LiveRoomViewController> liveScreen() {
    auto l = list.lock();
    return l ? std::dynamic_pointer_cast<live::LiveRoomViewController>(l->liveVC()) : nullptr;
  }
  // The live view is in front with a picture of `uid`.
  bool livePicture(const QString& uid) {
    return waitUntil(
        [&] {
          auto screen = liveScreen();
          return screen && screen->devModel() && screen->devModel()->uuid == uid &&
                 screen->isUpdateFrameOnce() &&
                 list.lock()->navigationController()->topViewController() == screen.get();
        },
        60000);
  }
  void signal(const char* name, const QVariantList& args) {
    QDBusMessage message =
        QDBusMessage::createSignal(platform::FreedesktopNotifications::kPath,
                                   platform::FreedesktopNotifications::kInterface, name);
    message.setArguments(args);
    ASSERT_TRUE(service.connection().send(message));
  }

  devsim::LocalWorld world;
  platform::testing::PrivateBus bus;
  platform::testing::FakeNotificationServer server;
  platform::testing::FakeService service{bus, "desktop",
                                         platform::FreedesktopNotifications::kService};
  std::shared_ptr<platform::FreedesktopNotifications> notifications;
  std::shared_ptr<platform::DesktopCallScreen> callScreen;
  std::shared_ptr<shell::CallKitManager> systemCalls;
  std::shared_ptr<shell::CallManager> inAppCalls;
  std::shared_ptr<live::LiveRoomEntry> liveEntry = std::make_shared<live::LiveRoomEntry>(
      std::make_shared<live::LiveEngines>(live::LiveEngines::Servers::configured()));
  std::weak_ptr<devices::ViewController> list;
  std::shared_ptr<AppDelegate> app;
};

TEST_F(DoorbellCall, APressRingsOnTheDesktopAndAnAnswerOpensTheDoorbellsLiveViewOnTheXDisplay) {
  // The window is born ready for the live picture: made anew when the first picture view came
  // into it, it was black until its first frame.
  EXPECT_EQ(app->window()->windowHandle()->surfaceType(), QSurface::OpenGLSurface);
  const WId nativeWindow = app->window()->winId();
  int ends = 0;
  QObject counting;
  QObject::connect(systemCalls.get(), &shell::CallKitManager::incomingConversationEnd, &counting,
                   [&ends] { ++ends; });

  // The press rings as a notification with answer and decline, and as the panel on the window.
  ASSERT_FALSE(world->presses().press(kDoorbell).empty());
  ASSERT_TRUE(waitUntil([&] { return !server.shown().empty() && !systemCalls->uuid().isNull(); }));
  const auto ringing = server.shown().back();
  EXPECT_TRUE(ringing.actions.contains("answer"));
  EXPECT_TRUE(ringing.actions.contains("decline"));
  const QUuid call = systemCalls->uuid();
  ASSERT_NE(callScreen->panel(call), nullptr);
  EXPECT_EQ(app->window()->topmostSubview(), callScreen->panel(call));

  // Answered in the notification: the window comes up with the doorbell's live view.
  app->window()->showMinimized();
  // The app knows the id once the service's answer to Notify is in, which may come after the
  // test saw the notification: the click is repeated until the call is answered.
  for (int i = 0; i < 100 && !systemCalls->isCallStart(); ++i) {
    signal("ActivationToken", {ringing.id, "xdg-press"});
    signal("ActionInvoked", {ringing.id, "answer"});
    waitUntil([&] { return systemCalls->isCallStart(); }, 200);
  }
  ASSERT_TRUE(livePicture(kDoorbell));
  EXPECT_FALSE(app->window()->isMinimized());
  EXPECT_TRUE(liveScreen()->isCall());
  EXPECT_EQ(liveScreen()->devModel()->callKitUUID, call);
  EXPECT_EQ(callScreen->panel(call), nullptr) << "the panel withdrawn with the answer";
  EXPECT_EQ(app->window()->winId(), nativeWindow) << "the window was made anew for the picture";

  // Hung up in the live view: the call ends as the app's own, nothing posted.
  liveScreen()->clickBaseBackButton();
  ASSERT_TRUE(waitUntil([&] { return !systemCalls->isCallStart(); }));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(ends, 0);

  // The camera's live view, then a press: the call view over the upright live view, and the
  // answer switches the live view to the doorbell.
  auto l = list.lock();
  l->setDevModel(devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(kCamera));
  l->pushToLiveVC();
  ASSERT_TRUE(livePicture(kCamera));
  ASSERT_TRUE(platform::Application::shared().isLive());
  platform::Application::shared().setAllowRotation(true);
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  ui::DeviceOrientation::attemptRotationToDeviceOrientation();
  ASSERT_TRUE(waitUntil([&] {
    return ui::DeviceOrientation::statusBarOrientation() == ui::InterfaceOrientationLandscapeLeft;
  }));
  ASSERT_FALSE(world->presses().press(kDoorbell).empty());
  ASSERT_TRUE(waitUntil([&] { return live::CallView::instance()->isOnScreen(); }));
  EXPECT_EQ(ui::DeviceOrientation::statusBarOrientation(), ui::InterfaceOrientationPortrait);
  EXPECT_FALSE(platform::Application::shared().allowRotation());
  live::CallView::instance()->clickConfirm();
  ASSERT_TRUE(livePicture(kDoorbell));
  EXPECT_FALSE(liveScreen()->isCall()) << "no system call belongs to an in-app answer";
}

}  // namespace

// A live view handed over to a friend, on the friend's whole app on the X display: the owner's
// hand-over reaches the friend's push channel, the friend's alert says who hands over which
// device, and its second button opens that device's live view with a picture.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <mutex>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "app/tab_stand_ins.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_push_tokens.h"
#include "cloud_shares.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "live/live_room_entry.h"
#include "live/live_room_view_controller.h"
#include "live/qv_alert_view.h"
#include "live/session/live_engines.h"
#include "local_world.h"
#include "platform/application.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "push_server.h"
#include "push_uploads.h"
#include "sharing/share_requests.h"
#include "shell/app_delegate.h"
#include "shell/push_event_handler.h"
#include "shell/root_tab_bar_controller.h"
#include "shell/user_bind_push_info.h"
#include "shell/web_socket_push_service.h"

namespace {

using platform::Strings;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// Runs the friend's whole app against the simulated cloud while the owner, who has no app here,
// acts through handOver() alone. SetUp shares the devices, stores the friend's session and waits
// until the app can receive a push; a test then hands a device over, reads the offer through
// alert() or the banner, clicks it and waits in livePicture() for the stream. The device list and
// the push handler share one live entry, so an offer can reuse the list's live screen. Session,
// defaults and device registry belong to the process and are cleared in TearDown.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp here, yet TearDown still runs, with no world, no app and an expired
    // list; what it calls has to bear that.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the X display";
    // Started only where the case runs; the case's live view streams from it.
    local.emplace();
    liveEntry = std::make_shared<live::LiveRoomEntry>(
        std::make_shared<live::LiveEngines>(live::LiveEngines::Servers::configured()));
    world()->shares().seed();
    owner = *world()->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
    friendAccount = *world()->accounts().userNamed(devsim::CloudShares::kAnna);
    doorbell = QString::fromStdString(world()->options().lanDeviceUid);
    // Gives the friend the second doorbell too, which the second test watches first and is later
    // offered.
    world()->shares().add({owner.id,
                           "Anna too",
                           devsim::CloudDevices::kSecondDoorbell,
                           {friendAccount.id},
                           {"See_video", "Video_intercom"},
                           480,
                           1200});
    // Has to come before the session is saved below, since it removes the account keys as well.
    forget();

    // The friend's app, signed in, its push channel up and its tokens bound.
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(friendAccount.username));
    session.setToken(QString::fromStdString(friendAccount.token));
    session.setUser_id(friendAccount.id);
    session.saveToDefaults(account::LoginKind::Account);
    AppDelegate::Services services;
    services.push = std::make_shared<WebSocketPushService>(
        QUrl(QString::fromStdString(world()->pushUrl())), std::make_shared<MainQueueClock>());
    services.screens.deviceList = [this] {
      devices::DeviceListEntries entries;
      entries.push = std::make_shared<shell_testing::PushTokenUpload>();
      entries.live = liveEntry;
      // Takes the same live entry as the list.
      entries.pushEvents = std::make_shared<shell::PushEventHandler>(liveEntry);
      auto made = std::make_shared<devices::ViewController>(std::move(entries));
      // Held weakly, so the test does not keep the list alive once the app is gone, and
      // liveScreen() then gives null.
      list = made;
      return made;
    };
    // An empty function in place of the crash reporter keeps one from starting in the test
    // process.
    services.startCrashReporter = [] {};
    services.screens = withStandIns(std::move(services.screens));
    app = std::make_shared<AppDelegate>(std::move(services));
    ASSERT_TRUE(app->didFinishLaunchingWithOptions({}));
    // The tests click at positions in the window, so it has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
    // The tests read the doorbell's record without a null check and hand over at once, so the
    // record, the bound remote token and the connected channel must all be there before a test
    // begins.
    ASSERT_TRUE(waitUntil([&] {
      return list.lock() &&
             devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(doorbell) &&
             !world()->pushTokens().bindingOf(friendAccount.username).remote.empty() &&
             world()->pushServer().connectedClients() == 1;
    }));
  }
  void TearDown() override {
    // The live view is left while its app and world still exist; the reset and the drain follow,
    // and the session is cleared last.
    if (auto screen = liveScreen()) screen->clickBaseBackButton();
    app.reset();
    EXPECT_TRUE(drainMainQueue());
    auto& session = account::UserLoginModel::shareManager();
    session.setToken({});
    session.setUsername({});
    session.setUser_id(0);
    forget();
    devices::GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
  }
  static void forget() {
    for (const char* key : {account::kIsLoginTypeKey, account::kUsernameKey, account::kUserTokenKey,
                            account::kUserIdKey, UserBindPushInfo::kVoipTokenKey,
                            UserBindPushInfo::kRemoteTokenKey, WebSocketPushService::kVoipTokenKey,
                            WebSocketPushService::kRemoteTokenKey, "launchOptions"})
      platform::UserDefaults::standard().remove(key);
  }

  // The owner's hand-over, through the request client with the owner's own token; the cloud's
  // word.
  QString handOver(const QString& uid) {
    // The reply's callback shares ownership of this state, so a reply that comes after the wait
    // has given up still writes to living memory. The mutex guards the word between callback and
    // wait.
    auto word = std::make_shared<std::pair<std::mutex, std::optional<QString>>>();
    // The session in this process is the friend's, so the owner's token is passed explicitly.
    account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
        sharing::ShareRequests::transferUrl(), QString::fromStdString(owner.token),
        sharing::ShareRequests::transferBody(uid, friendAccount.id),
        [word](const std::optional<QByteArray>& data, const auto&, const auto&) {
          std::lock_guard lock(word->first);
          // A reply without a message becomes an empty string, which ends the wait and then fails
          // the caller's comparison with "success"; an unset optional means no reply yet.
          word->second = account::CloudStatusReply::message(data).value_or(QString());
        });
    std::optional<QString> seen;
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard lock(word->first);
      seen = word->second;
      return seen.has_value();
    }));
    return seen.value_or(QString());
  }
  ui::AlertController* alert() {
    // Null when nothing is presented or when the presented screen is not an alert.
    return dynamic_cast<ui::AlertController*>(app->rootViewController()->presentedViewController());
  }
  std::shared_ptr<live::LiveRoomViewController> liveScreen() {
    auto l = list.lock();
    return l ? std::dynamic_pointer_cast<live::LiveRoomViewController>(l->liveVC()) : nullptr;
  }

  static devices::DeviceModelPtr registered(const QString& uid) {
    // Null until the friend's device list has brought the record in.
    return devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid);
  }
  // The live screen is in front on the Devices tab with a picture of `uid`.
  bool livePicture(const QString& uid) {
    return waitUntil(
        [&] {
          // Fetched anew on each poll, as the live screen may not exist when the wait begins.
          // Device, first frame and place on top of the stack must hold in the same poll.
          auto screen = liveScreen();
          return screen && screen->devModel() && screen->devModel()->uuid == uid &&
                 screen->isUpdateFrameOnce() &&
                 app->rootViewController()->deviceNVC()->topViewController() == screen.get();
        },
        60000);
  }

  // Declared first, so it is destroyed after the live entry and the app; empty when the test is
  // skipped.
  std::optional<devsim::LocalWorld> local;
  // Valid only after SetUp has filled local: one star opens the optional, the other goes through
  // LocalWorld to the world itself.
  devsim::World* world() { return &**local; }
  devsim::CloudAccount owner;
  devsim::CloudAccount friendAccount;
  QString doorbell;
  std::shared_ptr<live::LiveRoomEntry> liveEntry;
  std::weak_ptr<devices::ViewController> list;
  std::shared_ptr<AppDelegate> app;
};

TEST_F(HandOver, TheFriendsAlertSaysWhoHandsOverWhatAndOpensThatLiveView) {
  // "success" is the cloud's reply to the owner; the push to the friend travels separately, hence
  // the wait that follows.
  ASSERT_EQ(handOver(doorbell), "success");
  ASSERT_TRUE(waitUntil([&] { return alert() && alert()->buttonAt(1); }));
  const QString name =
      devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(doorbell)->name;
  EXPECT_EQ(alert()->title(), name);
  EXPECT_TRUE(alert()->message().contains(QString::fromStdString(owner.username)))
      << alert()->message().toStdString();
  EXPECT_TRUE(alert()->message().contains(name)) << alert()->message().toStdString();
  ASSERT_EQ(alert()->actions().size(), 2);
  EXPECT_EQ(alert()->actions()[0].title, Strings::get("ConfigViewLanguage12"));
  EXPECT_EQ(alert()->actions()[1].title, Strings::get("TransferViewLanguage10"));

  // Second button: the handed-over device's live view, not the Messages tab.
  ASSERT_TRUE(waitUntil([&] { return alert()->buttonAt(1)->isVisible(); }));
  platform::testing::window_mouse::click(alert()->buttonAt(1));
  auto* tabs = app->rootViewController();
  // The cloud's own token for the doorbell, compared below with the one the live view's device
  // model holds.
  const QString relayToken =
      QString::fromStdString(world()->devices().find(doorbell.toStdString())->token());
  ASSERT_TRUE(waitUntil(
      [&] {
        auto screen = liveScreen();
        return screen && screen->devModel() && screen->devModel()->uuid == doorbell &&
               screen->isUpdateFrameOnce() &&
               tabs->deviceNVC()->topViewController() == screen.get();
      },
      60000));
  EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kDevicesTab);
  EXPECT_EQ(liveScreen()->devModel()->deviceAccessToken, relayToken);
  // A hand-over opens the live view without a doorbell call behind it.
  EXPECT_FALSE(liveScreen()->isCall());
}

// The friend already watching, or with the live view under another screen: the offer still
// leads to the handed-over device, on the one live screen of the list.
TEST_F(HandOver, TheOfferTurnsALiveViewOfAnotherDeviceOrOneUnderAnotherScreen) {
  const QString second = devsim::CloudDevices::kSecondDoorbell;
  ASSERT_TRUE(waitUntil([&] { return registered(second) != nullptr; }));
  auto* tabs = app->rootViewController();
  list.lock()->showLiveView(registered(second));
  ASSERT_TRUE(livePicture(second));
  // Keeping the pointer also keeps the object, so the equality checks below prove that the same
  // screen was reused and not a new one at the same address.
  const auto screen = liveScreen();

  // Under a screen pushed over it: the alert's "Watch live" uncovers it with the doorbell.
  tabs->deviceNVC()->pushViewController(std::make_shared<ui::ViewController>(), false);
  // The offer takes the form of a banner over a live view and an alert otherwise, so the app must
  // have noticed that the live view is covered before the hand-over is sent.
  ASSERT_TRUE(waitUntil([&] { return !platform::Application::shared().isLive(); }));
  ASSERT_EQ(handOver(doorbell), "success");
  ASSERT_TRUE(waitUntil([&] { return alert() && alert()->buttonAt(1); }));
  ASSERT_TRUE(waitUntil([&] { return alert()->buttonAt(1)->isVisible(); }));
  platform::testing::window_mouse::click(alert()->buttonAt(1));
  ASSERT_TRUE(livePicture(doorbell));
  EXPECT_EQ(liveScreen(), screen);
  // The stack held the list, the live screen and the pushed screen; two left means the pushed one
  // was removed and no second live screen added.
  EXPECT_EQ(tabs->deviceNVC()->viewControllers().size(), 2u);

  // In front: the banner offers the second doorbell, and its tap turns the live view to it.
  ASSERT_EQ(handOver(second), "success");
  auto* banner = live::QvAlertView::instance();
  // A zero offset means the banner has finished sliding in, and the title shows that it belongs to
  // this offer.
  ASSERT_TRUE(waitUntil([&] {
    return banner->isVisible() && banner->transformY() == 0 &&
           banner->titleLabel()->text() == registered(second)->name;
  }));
  EXPECT_EQ(alert(), nullptr) << "the banner, not an alert, over a live view";
  // Clicks a point near the window's top, where the banner lies, so the tap goes through the
  // window's own event delivery.
  platform::testing::window_mouse::click(app->window(), {200, 30});
  ASSERT_TRUE(livePicture(second));
  EXPECT_EQ(liveScreen(), screen);
  EXPECT_EQ(tabs->selectedIndex(), RootTabBarController::kDevicesTab) << "not the Messages tab";
  // The access token has to change along with the device on the reused screen.
  EXPECT_EQ(screen->devModel()->deviceAccessToken,
            QString::fromStdString(world()->devices().find(second.toStdString())->token()));
}

}  // namespace

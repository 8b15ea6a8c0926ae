// A session through the simulated world with the log captured: signed in, the device list, a
// live view, a device's time zone and a lock key added. None of the secrets the world handed
// out may be in the log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <mutex>
#include <string>
#include <vector>

#include "account/login_tf_view.h"
#include "account/login_view_controller.h"
#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/view_controller.h"
#include "link/connect_sever_manager.h"
#include "live/live_room_entry.h"
#include "live/session/live_engines.h"
#include "lock_key_store.h"
#include "lock_keys/keys_manager_controller.h"
#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "relay_server.h"
#include "settings/set_view_controller.h"
#include "settings/time_zone_setting_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::testing::waitUntil;
using namespace settings::testing;
namespace mouse = platform::testing::window_mouse;

// Chosen by the test and not handed out by the world, so worldSecrets adds it to the list by hand.
constexpr const char* kLockPassword = "864209";  // the lock key's

// Collects the log lines for as long as it lives. The sink is one setting for the whole process,
// so only one of these can be at work at a time.
class CapturedLog {
 public:
  // The sink keeps a pointer to this object, so the object must stay where it is until the
  // destructor removes the sink.
  CapturedLog() {
    platform::setLogSink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  // Runs before the members are destroyed, so the sink is taken away while the mutex and the lines
  // still exist.
  ~CapturedLog() { platform::setLogSink(nullptr); }
  // The lines that hold `secret`.
  std::vector<std::string> holding(const std::string& secret) const {
    // Lines may be logged from another thread while the test reads, so the readers take the same
    // lock as the sink and hand back copies.
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : lines_)
      if (line.find(secret) != std::string::npos) out.push_back(line);
    return out;
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
  }

 private:
  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Every secret the world hands out: the demo user's password, session token and refresh key,
// and every device's access token.
std::vector<std::string> worldSecrets() {
  // Read after the session has run, so that the token and refresh key searched for are those the
  // account holds by then.
  auto& world = settingsWorld();
  const auto demo = world.accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  std::vector<std::string> secrets{demo->password, demo->token, demo->refreshKey, kLockPassword};
  // A cloud record without a simulated device behind it has no token to look for and is passed
  // over.
  for (const auto& device : world.cloudDevices().devices())
    if (auto found = world.devices().find(device.uid)) secrets.push_back(found->token());
  return secrets;
}

// True once both ends are done: the relay holds no connection and the app's shared link is down.
// The steps of the session share that one link, so each waits for this before the next begins.
bool relayIdle() {
  return settingsWorld().relay().openConnections() == 0 &&
         !devlink::ConnectSeverManager::shareManager()->isconnected();
}

// Walks through the app in one go and searches the log only at the end, so a secret written at any
// step after the capture began is found.
TEST(SecretFreeLog, SignInListLiveViewTimeZoneAndLockKeyLogNoSecret) {
  settingsWorld();
  // Starts after the world has been set up, so the log holds what the session wrote and not the
  // lines of that setup.
  CapturedLog log;
  auto live = std::make_shared<live::LiveRoomEntry>(live::LiveEngines::ofProcess());
  // Signing in builds the device list through this factory. The live entry is shared with the
  // test, which later presses its back button.
  account::LoginViewController::setDeviceListFactory([live] {
    devices::DeviceListEntries entries;
    entries.live = live;
    return std::make_shared<devices::ViewController>(std::move(entries));
  });
  ui::Window window;
  auto login = std::make_shared<account::LoginViewController>(0);
  auto nav = std::make_shared<ui::NavigationController>(login);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);

  // Signed in by hand, as a user does.
  for (auto [field, text] :
       {std::pair{login->userIDTF()->textField(), devsim::CloudAccounts::kDemoUser},
        std::pair{login->pwTF()->textField(), devsim::CloudAccounts::kDemoPassword}}) {
    // The click gives the field the focus and the text then goes in key by key, the way input from
    // a keyboard arrives.
    mouse::click(field);
    QTest::keyClicks(field, text);
  }
  mouse::click(login->loginButton());
  devices::ViewController* list = nullptr;
  // The condition also fills in list, which stays null until the top screen really is the device
  // list.
  ASSERT_TRUE(waitUntil(
      [&] { return (list = dynamic_cast<devices::ViewController*>(nav->topViewController())); },
      20000));
  // The rows are looked up only after the refresh has ended, since before that the list may still
  // be empty.
  ASSERT_TRUE(waitUntil([&] { return !list->refreshHeader()->isRefreshing(); }, 20000));
  const auto row = [&](const char* uid) -> devices::DeviceModelPtr {
    for (const auto& model : list->dataSource())
      if (model->uuid == QLatin1String(uid)) return model;
    return nullptr;
  };

  // The live view of the second doorbell, until the device hears its commands, and back.
  const auto doorbell = row(devsim::CloudDevices::kSecondDoorbell);
  ASSERT_TRUE(doorbell);
  // The relay keeps what it received earlier, so only growth beyond this count shows that the live
  // view reached the device.
  const size_t heardBefore = settingsWorld().relay().received(doorbell->uuid.toStdString()).size();
  // One reference serves both iterators, because the index is the distance between two positions
  // in the same container.
  const auto& rows = list->dataSource();
  list->clickThumbImageViewWithIndex(
      static_cast<int>(std::find(rows.begin(), rows.end(), doorbell) - rows.begin()));
  ASSERT_TRUE(waitUntil(
      [&] {
        return settingsWorld().relay().received(doorbell->uuid.toStdString()).size() > heardBefore;
      },
      30000));
  live->clickBaseBackButton();
  ASSERT_TRUE(waitUntil([&] { return nav->topViewController() == list; }));
  // The live view's session has to be gone before the settings open theirs to the same doorbell.
  ASSERT_TRUE(waitUntil(relayIdle, 30000));

  // Its time zone, opened from its settings once the session is up.
  auto settings = std::make_shared<SetViewController>();
  settings->setDeviceModel(doorbell);
  nav->pushViewController(settings, false);
  ASSERT_TRUE(waitUntil([&] { return settings->isViewLoaded() && settings->cellAt(0); }));
  settings->didSelectRow(settings->setTableView(), {0, SetViewController::RowTimeZone});
  TimeZoneSettingViewController* zone = nullptr;
  // The screen being on top is not enough; its link has to be up as well, or the part of the
  // session that logs the connection would be cut short.
  ASSERT_TRUE(waitUntil([&] {
    zone = dynamic_cast<TimeZoneSettingViewController*>(nav->topViewController());
    return zone && zone->linkUp();
  }));
  nav->popToViewController(list, false);
  settings.reset();
  // Lets queued work finish after the screens are gone, before the link is closed by hand and the
  // relay is checked for leftovers.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  devlink::ConnectSeverManager::shareManager()->disConnectSeverWithSocketFd(0);
  ASSERT_TRUE(waitUntil(relayIdle, 30000));

  // A password key added to the lock.
  auto lock = std::make_shared<devices::DeviceModel>();
  lock->uuid = devsim::LockKeyStore::kSeededLock;
  lock->deviceAccessToken =
      QString::fromStdString(settingsWorld().devices().find(lock->uuid.toStdString())->token());
  auto link = devlink::ConnectSeverManager::shareManager();
  // Zero only means that the connection was started; whether it is up is asked separately below.
  ASSERT_EQ(link->connectSeverWithDevUid(lock->uuid.toStdString(),
                                         lock->deviceAccessToken.toStdString(), false),
            0);
  ASSERT_TRUE(waitUntil([&] { return link->isconnected(); }));
  auto keys = std::make_shared<lock_keys::KeysManagerController>();
  keys->setDevModel(lock);
  nav->pushViewController(keys, false);
  // The first load has to end before the keys are counted, or the keys it brings in would pass for
  // the added one.
  ASSERT_TRUE(waitUntil([&] { return !keys->refreshControl()->isRefreshing(); }));
  const size_t keysBefore = keys->dataSource().size();
  ASSERT_TRUE(keys->addUserWithAuthAndPwdString(1, kLockPassword));
  // The list growing shows that the password went through the whole exchange and had its chance to
  // be logged.
  ASSERT_TRUE(waitUntil([&] { return keys->dataSource().size() > keysBefore; }));
  nav->popToViewController(list, false);
  keys.reset();
  ASSERT_TRUE(platform::testing::drainMainQueue());
  link->disConnectSeverWithSocketFd(0);
  ASSERT_TRUE(waitUntil(relayIdle, 30000));

  // With no lines captured the search below would pass without having checked anything.
  ASSERT_GT(log.size(), 0u);
  for (const std::string& secret : worldSecrets()) {
    // An empty string is found in every line, so it would report the whole log in place of a leak.
    ASSERT_FALSE(secret.empty());
    // Does not stop at the first hit, so one run names all the lines that have to be changed.
    for (const auto& line : log.holding(secret)) ADD_FAILURE() << secret << " in: " << line;
  }
  // The factory and the token outlive this test, so both are cleared for the tests that follow in
  // the process.
  account::LoginViewController::setDeviceListFactory({});
  account::UserLoginModel::shareManager().setToken({});
}

}  // namespace
}  // namespace settings

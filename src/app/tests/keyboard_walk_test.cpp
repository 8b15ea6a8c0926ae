// The whole app on the X display against the simulated world, used with the keyboard alone:
// every key goes to the window as the display's own would, no mouse event is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <functional>

#include "account/login_view_controller.h"
#include "app_root.h"
#include "clip_server.h"
#include "cloud_accounts.h"
#include "cloud_push_tokens.h"
#include "devices/device_table_view_cell.h"
#include "devices/view_controller.h"
#include "doorbell_press.h"
#include "events/alarm_log_manager_view_controller.h"
#include "events/event_list1_view_controller.h"
#include "events/event_list_table_view_cell.h"
#include "events/play_rec_video_view_controller.h"
#include "live/live_room_view_controller.h"
#include "local_world.h"
#include "lock_keys/keys_manager_controller.h"
#include "platform/application.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "platform/user_notifications.h"
#include "profile/my_view_controller.h"
#include "settings/set_view_controller.h"
#include "shell/root_tab_bar_controller.h"

namespace {

using platform::testing::waitUntil;

constexpr const char* kFrontDoor = "PLLANDEV000000000001";
constexpr const char* kGardenGate = "PLLOCK00000000000001";

class KeyboardWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "runs on the X display";
    world->clips().seedDemoClips();  // the events' clips, as the demo has them
    platform::UserNotifications::setShared(notifications);
    platform::CallScreen::setShared(std::make_shared<platform::DesktopCallScreen>(notifications));
    root = std::make_unique<AppRoot>(QVariantMap());
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    platform::Application::shared().setApplicationState(platform::Application::State::Active);
  }
  void TearDown() override {
    root.reset();
    platform::CallScreen::setShared(nullptr);
    platform::UserNotifications::setShared(nullptr);
    EXPECT_TRUE(platform::testing::drainMainQueue());
  }

  ui::Window& window() { return root->window(); }
  // A key as the display sends it: to the window, which hands it to whatever has the keys.
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The window is made anew when the first picture view comes into it.
    QTest::keyClick(window().windowHandle(), k, modifiers);
  }
  void type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window().windowHandle(), *c);
  }
  // Tab until `target` has the keys, as a user watching the ring would; the target is asked
  // for again each time, as a list may make its rows anew.
  bool tabTo(const std::function<QWidget*()>& target) {
    // A control that shows once its screen's data is in: Tab would walk past the place it takes.
    if (!waitUntil([&] { return target() != nullptr; })) return false;
    for (int i = 0; i < 60; ++i) {
      if (QWidget* t = target(); t && QApplication::focusWidget() == t) return true;
      key(Qt::Key_Tab);
    }
    return false;
  }
  template <class Screen>
  Screen* inFront() {
    auto* screen = dynamic_cast<Screen*>(window().visibleViewController());
    return screen && screen->appearance() == ui::ViewController::Appearance::Appeared ? screen
                                                                                      : nullptr;
  }
  template <class Screen>
  Screen* waitFor(int ms = 20000) {
    Screen* screen = nullptr;
    waitUntil([&] { return (screen = inFront<Screen>()) != nullptr; }, ms);
    return screen;
  }
  devices::ViewController* list() {
    auto* tabs = dynamic_cast<RootTabBarController*>(window().rootViewController());
    for (const auto& screen : tabs->deviceNVC()->viewControllers()) {
      if (auto* l = dynamic_cast<devices::ViewController*>(screen.get())) return l;
    }
    return nullptr;
  }
  // The device list's row of `uid`, made for the list as it now shows.
  devices::DeviceTableViewCell* row(const char* uid) {
    devices::ViewController* l = list();
    if (!l) return nullptr;
    const auto& models = l->dataSource();
    for (size_t i = 0; i < models.size(); ++i) {
      if (models[i]->uuid != uid) continue;
      return dynamic_cast<devices::DeviceTableViewCell*>(
          l->deviceTableView()->cellForRow({static_cast<int>(i), 0}));
    }
    return nullptr;
  }
  live::LiveRoomViewController* livePicture() {
    live::LiveRoomViewController* live = nullptr;
    waitUntil(
        [&] {
          live = inFront<live::LiveRoomViewController>();
          return live && live->devModel() && live->devModel()->uuid == kFrontDoor &&
                 live->isUpdateFrameOnce();
        },
        60000);
    return live;
  }
  platform::CallScreenPanel* ringPanel() {
    for (QWidget* overlay : window().overlays()) {
      if (auto* panel = qobject_cast<platform::CallScreenPanel*>(overlay)) return panel;
    }
    return nullptr;
  }

  devsim::LocalWorld world;
  std::shared_ptr<platform::FakeUserNotifications> notifications =
      std::make_shared<platform::FakeUserNotifications>();
  std::unique_ptr<AppRoot> root;
};

TEST_F(KeyboardWalk, SignsInWatchesOpensSettingsKeysAClipAndTheMeTabAndTakesRings) {
  // Signed out, the sign-in screen has the keys in its name field; Enter goes on to the
  // password, and Enter there signs in.
  ASSERT_TRUE(waitFor<account::LoginViewController>());
  type(devsim::CloudAccounts::kDemoUser);
  key(Qt::Key_Return);
  type(devsim::CloudAccounts::kDemoPassword);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  ASSERT_TRUE(waitUntil([&] { return row(kFrontDoor) && row(kGardenGate); }));

  // The front door's row: Enter opens its live view as a tap on its picture does; Escape goes
  // back with the keys on the row again.
  ASSERT_TRUE(tabTo([&] { return row(kFrontDoor); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(livePicture());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  EXPECT_EQ(QApplication::focusWidget(), row(kFrontDoor));

  // Its settings from its name bar, and back.
  ASSERT_TRUE(tabTo([&] { return row(kFrontDoor)->settingButton(); }));
  key(Qt::Key_Return);
  auto* settings = waitFor<settings::SetViewController>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->deviceModel()->uuid, kFrontDoor);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The garden gate lock's settings, and its keys from the lock keys row.
  ASSERT_TRUE(tabTo([&] { return row(kGardenGate)->settingButton(); }));
  key(Qt::Key_Return);
  settings = waitFor<settings::SetViewController>();
  ASSERT_TRUE(settings);
  ASSERT_EQ(settings->deviceModel()->uuid, kGardenGate);
  ASSERT_TRUE(tabTo([&] { return settings->cellAt(settings::SetViewController::RowLockKeys); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<lock_keys::KeysManagerController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<settings::SetViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // Ctrl+2: the Messages tab. The first event with a clip: its play button downloads the clip,
  // pressed again it plays it, and Escape leaves the player.
  key(Qt::Key_2, Qt::ControlModifier);
  auto* messages = waitFor<events::AlarmLogManagerViewController>();
  ASSERT_TRUE(messages);
  auto events = messages->eventListVC();
  ui::IndexPath clip{};
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& event : events->model().allEvents()) {
      if (!event->video_status || !event->clipName() || !event->indexPath) continue;
      clip = *event->indexPath;
      return events->cellAt(clip) != nullptr;
    }
    return false;
  }));
  auto play = [&]() -> QWidget* {
    auto* cell = events->cellAt(clip);
    return cell && cell->playButton()->isVisible() ? cell->playButton() : nullptr;
  };
  ASSERT_TRUE(tabTo(play));
  key(Qt::Key_Return);
  // Downloaded, the row shows play again, marked as stored.
  ASSERT_TRUE(
      waitUntil([&] { return play() && events->cellAt(clip)->playButton()->isSelected(); }));
  ASSERT_TRUE(tabTo(play));
  key(Qt::Key_Return);
  auto* player = waitFor<events::PlayRecVideoViewController>();
  ASSERT_TRUE(player);
  ASSERT_TRUE(waitUntil([&] { return player->playerStatus(); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());

  // Ctrl+3: the Me tab; Ctrl+1 back to the devices.
  key(Qt::Key_3, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<profile::MyViewController>());
  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // A ring holds the keys: Enter answers it with the front door's live view, which Escape
  // leaves; the next ring Escape declines, and the list stays.
  ASSERT_TRUE(waitUntil([&] {
    return !world->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).voip.empty();
  }));
  ASSERT_FALSE(world->presses().press(kFrontDoor).empty());
  ASSERT_TRUE(waitUntil([&] { return ringPanel() != nullptr; }));
  key(Qt::Key_Return);
  auto* live = livePicture();
  ASSERT_TRUE(live);
  EXPECT_FALSE(ringPanel());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  ASSERT_FALSE(world->presses().press(kFrontDoor).empty());
  ASSERT_TRUE(waitUntil([&] { return ringPanel() != nullptr; }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !ringPanel(); }));
  EXPECT_TRUE(inFront<devices::ViewController>());
}

}  // namespace

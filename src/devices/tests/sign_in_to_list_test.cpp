/*
 * Drives the real sign-in and device list screens in a window, against a local simulated world.
 * The first test types the credentials, clicks the button and follows the navigation stack until
 * the device list is on top and has loaded. The second covers an existing list and uncovers it
 * again. Both watch the window's status bar style, which the screens share and change as they come
 * and go.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "account/login_tf_view.h"
#include "account/login_view_controller.h"
#include "account/user_login_model.h"
#include "devices/device_table_view_cell.h"
#include "devices/view_controller.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace devices {
namespace {

using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;

// The Devices tab as the app starts it signed out: a sign-in leads to the device list.
TEST(SignInToList, ASignInFromTheTabsRootShowsTheUsersDevices) {
  devsim::LocalWorld world;
  // The factory belongs to the class, not to one login screen, so it has to be in place before the
  // sign-in leads on to a list, and it stays set until it is cleared at the end.
  account::LoginViewController::setDeviceListFactory(
      [] { return std::make_shared<ViewController>(); });
  ui::Window window;
  auto login = std::make_shared<account::LoginViewController>(0);
  auto tab = std::make_shared<ui::NavigationController>(login);
  window.setRootViewController(tab);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);

  for (auto [field, text] : {std::pair{login->userIDTF()->textField(), "demo"},
                             std::pair{login->pwTF()->textField(), "porchlight1"}}) {
    mouse::click(field);
    QTest::keyClicks(field, text);
  }
  EXPECT_EQ(window.statusBarStyle(), ui::Window::StatusBarStyle::Dark);
  mouse::click(login->loginButton());
  // The wait below fills this pointer as it polls: the cast gives null while the sign-in screen is
  // still on top, and the list itself once the navigation has moved on.
  ViewController* list = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (list = dynamic_cast<ViewController*>(tab->topViewController())); }, 20000));
  // The list comes on top before its devices have arrived, so the rows are counted only after the
  // refresh has ended.
  ASSERT_TRUE(waitUntil([&] { return !list->refreshHeader()->isRefreshing(); }, 20000));
  EXPECT_EQ(window.statusBarStyle(), ui::Window::StatusBarStyle::Light)
      << "the sign-in's dark status bar stayed over the list";
  EXPECT_EQ(list->dataSource().size(), 7u);
  EXPECT_TRUE(list->navigationItem()->hidesBackButton()) << "no way back to the sign-in screen";
  auto* first = static_cast<DeviceTableViewCell*>(list->deviceTableView()->cellForRow({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->devNameLabel()->text(), "Front door");

  // The factory and the token live outside this test's objects, so both are emptied here to keep
  // them from reaching the tests that run after it in the same process.
  account::LoginViewController::setDeviceListFactory({});
  account::UserLoginModel::shareManager().setToken({});
}

// A screen that darkens the status bar as it appears.
class DarkScreen : public ui::ViewController {
 protected:
  // The base class handles the appearance first; the dark style is then set on the window that
  // hosts this screen, the same window whose style the test reads.
  void viewWillAppear(bool animated) override {
    ui::ViewController::viewWillAppear(animated);
    hostWindow()->setStatusBarStyle(ui::Window::StatusBarStyle::Dark);
  }
};

// Whatever darkened the status bar over the list, the list turns it light again as it comes
// back: a screen pushed over it and popped, or the sign-in presented over it and dismissed.
TEST(SignInToList, TheListTurnsTheStatusBarLightWheneverItComesBack) {
  devsim::LocalWorld world;
  struct Case {
    const char* name;
    std::function<void(ui::NavigationController&)> cover;
    std::function<void(ui::NavigationController&)> uncover;
  };
  // Each case pairs a way to cover the list with the call that undoes it; false turns the
  // animation off in both.
  const Case cases[] = {
      {"a screen pushed over it",
       [](ui::NavigationController& tab) {
         tab.pushViewController(std::make_shared<DarkScreen>(), false);
       },
       [](ui::NavigationController& tab) { tab.popViewController(false); }},
      {"the sign-in presented over it",
       [](ui::NavigationController& tab) {
         tab.presentViewController(std::make_shared<ui::NavigationController>(
                                       std::make_shared<account::LoginViewController>(1)),
                                   false);
       },
       [](ui::NavigationController& tab) { tab.dismissViewController(false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window, list and navigation stack for each case, so that no style or screen is carried
    // over from the case before.
    ui::Window window;
    auto list = std::make_shared<ViewController>();
    auto tab = std::make_shared<ui::NavigationController>(list);
    window.setRootViewController(tab);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    c.cover(*tab);
    // The list must be seen to go away first. Without this wait the later one for Appeared could
    // pass at once on the state from before the cover.
    ASSERT_TRUE(waitUntil(
        [&] { return list->appearance() == ui::ViewController::Appearance::Disappeared; }));
    // Proves the cover did darken the bar, so that a light bar at the end can only come from the
    // change back.
    ASSERT_EQ(window.statusBarStyle(), ui::Window::StatusBarStyle::Dark);
    c.uncover(*tab);
    ASSERT_TRUE(
        waitUntil([&] { return list->appearance() == ui::ViewController::Appearance::Appeared; }));
    EXPECT_EQ(window.statusBarStyle(), ui::Window::StatusBarStyle::Light);
  }
}

}  // namespace
}  // namespace devices

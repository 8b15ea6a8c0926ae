#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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
  mouse::click(login->loginButton());
  ViewController* list = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (list = dynamic_cast<ViewController*>(tab->topViewController())); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return !list->refreshHeader()->isRefreshing(); }, 20000));
  EXPECT_EQ(list->dataSource().size(), 7u);
  EXPECT_TRUE(list->navigationItem()->hidesBackButton()) << "no way back to the sign-in screen";
  auto* first = static_cast<DeviceTableViewCell*>(list->deviceTableView()->cellForRow({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->devNameLabel()->text(), "Front door");

  account::LoginViewController::setDeviceListFactory({});
  account::UserLoginModel::shareManager().setToken({});
}

}  // namespace
}  // namespace devices

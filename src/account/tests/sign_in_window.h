#pragma once

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "account/app_messages.h"
#include "account/login_view_controller.h"
#include "account/user_login_model.h"
#include "cloud_fixture.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace account::testing {

class DeviceListStandIn : public ui::ViewController {};

// The app's first window: the sign-in screen in a navigation stack against a simulated world,
// with the app's short messages collected.
class SignInWindow : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    for (const char* key : {kIsLoginTypeKey, LoginViewController::kLatestUserKey})
      platform::UserDefaults::standard().remove(key);
    LoginViewController::setDeviceListFactory([] { return std::make_shared<DeviceListStandIn>(); });
    AppMessages::setPresenter([this](const QString& text) { messages.push_back(text); });
    window = std::make_unique<ui::Window>();
    login = std::make_shared<LoginViewController>(0);
    nav = std::make_shared<ui::NavigationController>(login);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Focus moves between the fields only in the active window.
    QApplication::setActiveWindow(window.get());
  }
  void TearDown() override {
    AppMessages::setPresenter({});
    LoginViewController::setDeviceListFactory({});
    window.reset();
    nav.reset();
    login.reset();
    EXPECT_TRUE(platform::testing::drainMainQueue());  // screens released later go now
  }

  // A finger on the middle of `widget`: the window decides who takes it, so an overlay or a
  // control that takes no touches is honoured.
  void tap(QWidget* widget) {
    const QPoint at = widget->mapTo(window.get(), widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void type(ui::TextField* field, const QString& text) {
    tap(field);
    QTest::keyClicks(field, text);
  }
  // Taps the sign-in screen's button with `tag` and waits until the screen it opens is in front.
  template <class Screen>
  std::shared_ptr<Screen> open(int tag) {
    tap(login->viewWithTag(tag));
    std::shared_ptr<Screen> screen;
    EXPECT_TRUE(platform::testing::waitUntil([&] {
      screen = nav->viewControllers().empty()
                   ? nullptr
                   : std::dynamic_pointer_cast<Screen>(nav->viewControllers().back());
      return screen && screen->appearance() == ui::ViewController::Appearance::Appeared;
    }));
    return screen;
  }
  bool signInShown() {
    return nav->topViewController() == login.get() &&
           login->appearance() == ui::ViewController::Appearance::Appeared;
  }
  static QString text(const char* key) { return platform::Strings::get(key); }

  std::unique_ptr<ui::Window> window;
  std::shared_ptr<LoginViewController> login;
  std::shared_ptr<ui::NavigationController> nav;
  std::vector<QString> messages;
};

}  // namespace account::testing

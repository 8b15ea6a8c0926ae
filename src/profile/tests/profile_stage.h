#pragma once

#include <memory>
#include <string>

#include "platform/ui/tab_bar_controller.h"
#include "platform/user_defaults.h"
#include "stages/signed_in_stage.h"

namespace profile::testing {

using platform::testing::waitUntil;

// A phone-sized window with three tabs against a simulated cloud, signed in as the demo user
// with the session saved as an account sign-in.
class ProfileStage : public devices::testing::SignedInStage {
 protected:
  void SetUp() override { signInAs(devsim::CloudAccounts::kDemoUser); }
  void TearDown() override {
    SignedInStage::TearDown();
    platform::UserDefaults::standard().remove(account::kIsLoginTypeKey);
  }

  devsim::CloudAccount signInAs(const std::string& name) {
    const auto account = SignedInStage::signInAs(name);
    auto& session = account::UserLoginModel::shareManager();
    session.setPassword(QString::fromStdString(account.password));
    session.saveToDefaults(account::LoginKind::Account);
    return account;
  }

  // Shows `root` as the Me tab (index 2) of a tab bar and waits until it has appeared.
  void showInTabs(const std::shared_ptr<ui::ViewController>& root) {
    window = std::make_unique<ui::Window>();
    tabs = std::make_shared<ui::TabBarController>();
    nav = std::make_shared<ui::NavigationController>(root);
    tabs->setViewControllers(
        {std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(), nav});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->show();
    ASSERT_TRUE(
        waitUntil([&] { return root->appearance() == ui::ViewController::Appearance::Appeared; }));
  }
  // Pushes `screen` over the current top and waits until it is the one shown.
  void pushAndSettle(const std::shared_ptr<ui::ViewController>& screen) {
    nav->pushViewController(screen, false);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->appearance() == ui::ViewController::Appearance::Appeared; }));
  }
  void popAndSettle() {
    nav->popViewController(false);
    ui::ViewController* top = nav->topViewController();
    ASSERT_TRUE(
        waitUntil([&] { return top->appearance() == ui::ViewController::Appearance::Appeared; }));
  }

  std::shared_ptr<ui::TabBarController> tabs;
};

}  // namespace profile::testing

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace profile::testing {

using platform::testing::waitUntil;

// A phone-sized window with three tabs against a simulated cloud, signed in as the demo user.
class ProfileStage : public ::testing::Test {
 protected:
  void SetUp() override { signInAs(devsim::CloudAccounts::kDemoUser); }
  void TearDown() override {
    window.reset();
    auto& session = account::UserLoginModel::shareManager();
    session.setToken(QString());
    session.setUsername(QString());
    session.setUser_id(0);
    platform::UserDefaults::standard().remove(account::kIsLoginTypeKey);
  }

  devsim::CloudAccount signInAs(const std::string& name) {
    const auto account = *world->accounts().userNamed(name);
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(account.username));
    session.setToken(QString::fromStdString(account.token));
    session.setUser_id(account.id);
    session.setPassword(QString::fromStdString(account.password));
    session.saveToDefaults(account::LoginKind::Account);
    return account;
  }
  devsim::CloudAccount addUser(const std::string& name) {
    devsim::CloudAccount account;
    account.username = name;
    account.email = name + "@porchlight.test";
    account.password = "porchlight9";
    return world->accounts().add(account);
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
  // Shows `screen` as the root of a navigation stack and waits until it has loaded.
  void show(const std::shared_ptr<ui::ViewController>& screen) {
    window = std::make_unique<ui::Window>();
    nav = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(nav);
    window->show();
    ASSERT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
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

  int seen(const std::string& method, const std::string& path) {
    int n = 0;
    for (const auto& r : world->cloud().requests()) n += r.method == method && r.path == path;
    return n;
  }
  std::vector<devsim::HttpRequest> all(const std::string& method, const std::string& path) {
    std::vector<devsim::HttpRequest> out;
    for (const auto& r : world->cloud().requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  devsim::LocalWorld world;
  std::unique_ptr<ui::Window> window;
  std::shared_ptr<ui::TabBarController> tabs;
  std::shared_ptr<ui::NavigationController> nav;
};

}  // namespace profile::testing

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace devices::testing {

// A phone-sized window against a simulated cloud, signed in as the demo user: the stage of the
// screens that sit on the session and the device list.
class SignedInStage : public ::testing::Test {
 protected:
  void SetUp() override { signInAs(devsim::CloudAccounts::kDemoUser); }
  void TearDown() override {
    window.reset();
    auto& session = account::UserLoginModel::shareManager();
    session.setToken(QString());
    session.setUsername(QString());
    session.setUser_id(0);
  }

  static void signIn(const devsim::CloudAccount& account) {
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(account.username));
    session.setToken(QString::fromStdString(account.token));
    session.setUser_id(account.id);
  }
  devsim::CloudAccount signInAs(const std::string& name) {
    const auto account = user(name);
    signIn(account);
    return account;
  }
  devsim::CloudAccount user(const std::string& name) { return *world->accounts().userNamed(name); }
  devsim::CloudAccount addUser(const std::string& name) {
    devsim::CloudAccount account;
    account.username = name;
    account.email = name + "@porchlight.test";
    account.password = "porchlight9";
    return world->accounts().add(account);
  }

  // Shows `screen` as the root of a navigation stack and waits until it has loaded.
  template <class Screen>
  void show(const std::shared_ptr<Screen>& screen) {
    window = std::make_unique<ui::Window>();
    nav = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(nav);
    window->show();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return screen->isViewLoaded(); }));
  }

  // The cloud's requests for `method` and `path`, oldest first.
  std::vector<devsim::HttpRequest> all(const std::string& method, const std::string& path) {
    std::vector<devsim::HttpRequest> out;
    for (const auto& r : world->cloud().requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  int seen(const std::string& method, const std::string& path) {
    return int(all(method, path).size());
  }
  // The latest such request, or an empty one.
  devsim::HttpRequest last(const std::string& method, const std::string& path) {
    auto found = all(method, path);
    return found.empty() ? devsim::HttpRequest{} : found.back();
  }

  devsim::LocalWorld world;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

}  // namespace devices::testing

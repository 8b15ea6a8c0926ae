#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_friends.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace friends::testing {

using platform::testing::waitUntil;

// A phone-sized window against a simulated cloud, signed in as the demo user.
class FriendsStage : public ::testing::Test {
 protected:
  void SetUp() override { signInAs(devsim::CloudAccounts::kDemoUser); }
  void TearDown() override {
    window.reset();
    auto& session = account::UserLoginModel::shareManager();
    session.setToken(QString());
    session.setUsername(QString());
    session.setUser_id(0);
  }

  devsim::CloudAccount signInAs(const std::string& name) {
    const auto account = *world->accounts().userNamed(name);
    auto& session = account::UserLoginModel::shareManager();
    session.setUsername(QString::fromStdString(account.username));
    session.setToken(QString::fromStdString(account.token));
    session.setUser_id(account.id);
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
    window->setRootViewController(std::make_shared<ui::NavigationController>(screen));
    window->show();
    ASSERT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
  }

  int seen(const std::string& method, const std::string& path) {
    int n = 0;
    for (const auto& r : world->cloud().requests()) n += r.method == method && r.path == path;
    return n;
  }
  devsim::HttpRequest last(const std::string& method, const std::string& path) {
    devsim::HttpRequest found;
    for (const auto& r : world->cloud().requests())
      if (r.method == method && r.path == path) found = r;
    return found;
  }

  devsim::CloudFriends& cloudFriends() { return world->friends(); }

  devsim::LocalWorld world;
  std::unique_ptr<ui::Window> window;
};

}  // namespace friends::testing

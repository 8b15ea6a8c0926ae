#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "account/user_login_model.h"
#include "platform/network_information.h"
#include "platform/notification_center.h"
#include "platform/testing/wait.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "platform/wifi_name.h"

namespace shell_testing {

// A screen with nothing of its own, for a tab or a stack that needs one.
class Plain : public ui::ViewController {};

// The shell's outside world by hand: Wi-Fi name, network, no stored session or memo.
class ShellStage : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WifiName::setShared(wifi);
    for (const char* key : {account::kIsLoginTypeKey, "LastWifiName", "launchOptions"})
      defaults().remove(key);
  }
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::WifiName::setShared(nullptr);
    for (const char* key : {account::kIsLoginTypeKey, "LastWifiName", "launchOptions"})
      defaults().remove(key);
    EXPECT_TRUE(platform::testing::drainMainQueue());
  }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
  static void signedIn(account::LoginKind kind) {
    defaults().setInteger(account::kIsLoginTypeKey, int64_t(kind));
  }
  // Counts the posts of `name`, keeping the last user info.
  int* watch(const char* name, QVariantMap* last = nullptr) {
    auto count = std::make_shared<int>(0);
    counts_.push_back(count);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, name, [count, last](const platform::Notification& n) {
          ++*count;
          if (last) *last = n.userInfo;
        });
    return count.get();
  }

  std::shared_ptr<platform::FakeWifiName> wifi = std::make_shared<platform::FakeWifiName>();
  std::shared_ptr<platform::FakeNetworkInformation> network =
      std::make_shared<platform::FakeNetworkInformation>();

 private:
  std::vector<std::shared_ptr<int>> counts_;
};

}  // namespace shell_testing

/*
 * Gives the onboarding tests a running app to drive: a simulated cloud, a signed-in user, a device
 * list in a window and a counter of success notifications. A case calls showList() first, because
 * the helpers that look at screens, alerts and list rows go through the navigation stack it
 * builds. Much of what SetUp() changes is shared by the whole process, so TearDown() has to put it
 * back for the next case.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_onboarding.h"
#include "devices/global_device_models_manager.h"
#include "devices/view_controller.h"
#include "link/udp_search_manager.h"
#include "local_world.h"
#include "onboarding/onboarding_entry.h"
#include "platform/config.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"
#include "platform/wifi_name.h"

namespace onboarding::testing {

// The device list in a phone-sized window, signed in as the demo user against a simulated
// world, with the app's onboarding entry, a Wi-Fi name the test sets and short waits.
class OnboardingStage : public ::testing::Test {
 protected:
  // Order matters here: before_ is saved ahead of the first change to the config, and configured_
  // is taken once the short waits are in, so that setConfig() builds on them.
  void SetUp() override {
    before_ = platform::Config::get();
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(
        world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
    wifi_ = std::make_shared<platform::FakeWifiName>();
    platform::WifiName::setShared(wifi_);
    platform::ConfigValues values = platform::Config::get();
    values.extra["onboarding.retryMs"] = "200";
    values.extra["onboarding.finishMs"] = "300";
    values.extra["onboarding.mdnsInterface"] = "lo";
    platform::Config::set(values);
    configured_ = values;
    // The registry outlives a case, so the kind chosen by the case before is cleared.
    devices::GlobalDeviceModelsManager::shareManager().setSelectedDeviceType(0);
    center().addObserver(this, platform::notifications::configAndAddDeviceSuccess,
                         [this](const platform::Notification&) { ++successes_; });
  }
  // The observer goes first because its callback captures this fixture while the center lives on.
  // Then the screens go from the outside in, window before stack before list, and only after them
  // the shared services they use.
  void TearDown() override {
    center().removeObserver(this);
    window_.reset();
    navigation_.reset();
    list_.reset();
    devlink::UDPSearchManager::shareManager().stopRevConfigSuccessInfo();
    platform::WifiName::setShared(nullptr);
    account::UserLoginModel::shareManager().setToken({});
    // A case's short ticks and retries would otherwise rule the cases after it.
    platform::Config::set(before_);
  }

  static platform::NotificationCenter& center() {
    return platform::NotificationCenter::defaultCenter();
  }
  // Adds to configured_ and sets the whole of it again, so values from SetUp() and earlier calls
  // stay in force.
  void setConfig(const std::string& key, const std::string& value) {
    configured_.extra[key] = value;
    platform::Config::set(configured_);
  }

  // The ASSERT macros return from this helper only, so after a timeout here the calling test still
  // runs on with its failure recorded.
  void showList() {
    devices::DeviceListEntries entries;
    entries.onboarding = std::make_shared<OnboardingEntry>();
    list_ = std::make_shared<devices::ViewController>(std::move(entries));
    navigation_ = std::make_shared<ui::NavigationController>(list_);
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(navigation_);
    window_->show();
    ASSERT_TRUE(platform::testing::waitUntil([&] { return list_->isViewLoaded(); }));
    waitForList();
  }
  // The first load and later reloads both end with the header at rest, so a case can also call
  // this between two rounds.
  void waitForList() {
    ASSERT_TRUE(
        platform::testing::waitUntil([&] { return !list_->refreshHeader()->isRefreshing(); }));
  }
  ui::ViewController* top() const { return navigation_->topViewController(); }
  template <class Screen>
  Screen* topAs() const {
    return dynamic_cast<Screen*>(top());
  }
  // Waits until a screen of that kind is on top, then gives it.
  template <class Screen>
  Screen* waitForTop() {
    // EXPECT is used because ASSERT cannot return a value from here. On a timeout the caller gets
    // null and has to check for it.
    EXPECT_TRUE(platform::testing::waitUntil([&] { return topAs<Screen>() != nullptr; }));
    Screen* screen = topAs<Screen>();
    if (screen) {
      EXPECT_TRUE(platform::testing::waitUntil([&] { return screen->isViewLoaded(); }));
    }
    return screen;
  }
  ui::AlertController* alert() const {
    return dynamic_cast<ui::AlertController*>(navigation_->presentedViewController());
  }
  bool listShows(const QString& uid) const {
    for (const auto& model : list_->dataSource())
      if (model->uuid == uid) return true;
    return false;
  }
  // Copies the matching requests in the order the cloud recorded them; a later request does not
  // show up in a result already taken.
  std::vector<devsim::HttpRequest> requestsTo(const std::string& method, const std::string& path) {
    std::vector<devsim::HttpRequest> out;
    for (const auto& r : world_->cloud().requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  devsim::LocalWorld world_;
  std::shared_ptr<platform::FakeWifiName> wifi_;
  platform::ConfigValues before_;  // as the world left it, before this case's own values
  platform::ConfigValues configured_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<devices::ViewController> list_;
  int successes_ = 0;
};

}  // namespace onboarding::testing

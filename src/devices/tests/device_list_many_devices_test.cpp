#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_list_refresh.h"
#include "devices/device_list_requests.h"
#include "local_world.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"

namespace devices {
namespace {

using platform::testing::waitUntil;

constexpr int kDevices = 15000;

// The demo user with 15,000 more devices listed as short rows (a reply just under the list
// bound), each token and lock request answered a little later, as a busy cloud would.
class ManyDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto demo = *world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
    world_->cloudDevices().addMany(demo.id, kDevices);
    world_->cloudDevices().setDeviceRequestDelay(20);
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(demo.token));
    refresh_ = DeviceListRefresh::create([this](const std::vector<DeviceModelPtr>& list) {
      shown_ = list;
      ++finished_;
    });
  }
  void TearDown() override {
    refresh_->reset();
    account::UserLoginModel::shareManager().setToken({});
  }

  void refresh() {
    refresh_->getDeviceList();
    ASSERT_TRUE(waitUntil([&] { return finished_ > 0 && !refresh_->isRefreshing(); }, 120000));
    ASSERT_EQ(shown_.size(), size_t(kDevices + 7));
  }

  // Runs the main loop until the cloud has had `count` device requests, noting the most requests
  // the app had under way at any turn.
  int mostUnderWayUntil(int count) {
    int most = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
          most = std::max(most, account::MyHttpManneger::shareManneger().requestsUnderWay());
          return world_->cloudDevices().deviceRequests() >= count;
        },
        120000));
    return most;
  }

  devsim::LocalWorld world_;
  std::shared_ptr<DeviceListRefresh> refresh_;
  std::vector<DeviceModelPtr> shown_;
  int finished_ = 0;
};

// All of them handed to the request client at once waited there until they timed out.
TEST_F(ManyDevices, TheirRequestsRunAFewAtATime) {
  refresh();
  EXPECT_LE(mostUnderWayUntil(300), 8);
}

// One "noLock" per device filled the settings file, which holds the sign-in, past its bound.
TEST_F(ManyDevices, DevicesThatAreNoLocksLeaveNoEntryInTheSettings) {
  refresh();
  // The devices are asked in list order, token then lock: the first 50 of the short rows (after
  // the demo's own 4) have had both answers long before the 300th request.
  mostUnderWayUntil(300);
  auto& defaults = platform::UserDefaults::standard();
  int entries = 0;
  for (int i = 4; i < 54; ++i)
    entries += defaults.contains(DeviceListRequests::lockStateKey(shown_[i]->uuid));
  EXPECT_EQ(entries, 0);
  // The one lock of the account is still known as one.
  ASSERT_TRUE(waitUntil([&] { return shown_[1]->isLock; }, 60000));
  EXPECT_EQ(defaults.string("lockStatePLLOCK00000000000001"), "isLock");
}

}  // namespace
}  // namespace devices

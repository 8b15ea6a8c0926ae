#include <gtest/gtest.h>

#include "cloud_devices.h"
#include "platform/testing/wait.h"
#include "signed_in_app.h"

namespace {

using platform::testing::waitUntil;

// The whole app, signed in as the demo user with 15,000 more devices, ended by SIGTERM while the
// cloud holds its device requests unanswered: it ends at once, as a desktop's session end expects,
// not after the thousands of requests it had queued (58 s).
TEST(ManyDevicesAtExit, SigtermWithDeviceRequestsUnderWayEndsTheApp) {
  devsim::LocalWorld world;
  const auto demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  world->cloudDevices().addMany(demo.id, 15000);
  world->cloudDevices().setDeviceRequestDelay(600000);

  QTemporaryDir home;
  QProcess app;
  ASSERT_NO_FATAL_FAILURE(app_test::startSignedIn(world, home, app));
  ASSERT_TRUE(waitUntil(
      [&] {
        return world->cloudDevices().deviceRequests() > 0 || app.state() != QProcess::Running;
      },
      120000));
  ASSERT_EQ(app.state(), QProcess::Running);

  RecordProperty("ms_to_end", app_test::expectEndsOnSigterm(app));
}

}  // namespace

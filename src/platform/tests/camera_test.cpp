/*
 * Checks camera access without a real camera. One test gives the system camera paths that are
 * missing, unopenable or no camera at all; the other picks the simulated camera through the config
 * and checks when its failure arrives. The simulated outcome is static, so it is set before the
 * camera is created and reset at the end.
 */
#include "platform/camera.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "platform/config.h"
#include "platform/system_camera.h"
#include "platform/testing/wait.h"

namespace {

using Access = platform::Camera::Access;

TEST(SystemCamera, ANodeThatCannotBeOpenedIsDeniedOneNotThereIsNoCameraAndNeitherIsBusy) {
  QTemporaryDir dir;
  struct Case {
    QString node;
    Access access;
  };
  const Case cases[] = {
      {dir.filePath("video0"), Access::None},  // no such node: no camera
      {dir.path(), Access::Denied},            // a folder cannot be opened for capture
      {"/dev/null", Access::Authorized},       // opens; knows nothing of capture buffers
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::SystemCamera::videoNodeAccess(c.node), c.access) << qPrintable(c.node);
}

TEST(SimulatedCamera, TheConfigPicksItAndItFailsOnlyAfterStartAndWhileRunning) {
  auto config = platform::Config::get();
  config.extra["camera.backend"] = "sim";
  platform::Config::set(config);
  // The first value is what access() answers, the second what failed reports once the camera runs.
  platform::SimulatedCamera::setOutcome({Access::Authorized, Access::Busy});
  auto camera = platform::Camera::create();
  ASSERT_TRUE(dynamic_cast<platform::SimulatedCamera*>(camera.get()));
  EXPECT_EQ(camera->access(), Access::Authorized);
  std::vector<Access> failures;
  QObject::connect(camera.get(), &platform::Camera::failed,
                   [&](Access why) { failures.push_back(why); });
  camera->start();
  EXPECT_TRUE(failures.empty()) << "not within start";
  ASSERT_TRUE(platform::testing::waitUntil([&] { return !failures.empty(); }));
  EXPECT_EQ(failures, std::vector<Access>{Access::Busy});
  camera->start();
  // Stopped before the event loop runs again, so the second start has reported nothing yet; the
  // drain would bring out a report still queued.
  camera->stop();
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(failures.size(), 1u) << "a stopped camera reports nothing";
  platform::SimulatedCamera::setOutcome({});
}

}  // namespace

// The live view's engines as their owner makes them: each set runs one session at a time, and
// two sets in one process each reach the world whose servers they were made with.
#include "live/session/live_engines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "link/p2p_helper.h"
#include "live/session/live_session.h"
#include "local_world.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "relay_server.h"
#include "simulated_device.h"
#include "stages/live_stage.h"

namespace live::testing {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

// A session on the doorbell of `world`, its token taken from that world's device: the cloud the
// process is configured with is the first world's.
class WorldSession : public PictureSink, public LiveSessionDevice {
 public:
  WorldSession(std::shared_ptr<LiveEngines> engines, devsim::World& world)
      : world_(world), session(LiveSession::create(std::move(engines), *this, *this)) {}
  ~WorldSession() override { session->stop(); }

  bool waitForPictures(int count) {
    const int from = shown;
    return waitUntil([&] { return shown >= from + count; }, 30000);
  }

  std::shared_ptr<media::YuvPictureBuffer> getBuffer() override { return buffer_; }
  void showYUV(int, int) override { ++shown; }
  void drawCleanView() override {}

  QString deviceUid() const override { return kDoorbell; }
  QString deviceAccessToken() const override {
    return QString::fromStdString(world_.devices().find(kDoorbell)->token());
  }
  void requestDeviceAccessToken(TokenCompletion completion) override {
    platform::MainQueue::async(
        [completion, token = deviceAccessToken()] { completion(true, token); });
  }

  std::atomic<int> shown{0};

 private:
  devsim::World& world_;
  const std::shared_ptr<media::YuvPictureBuffer> buffer_ = media::YuvPictureBuffer::make();

 public:
  const std::shared_ptr<LiveSession> session;
};

// The process's world and a second one started beside it; the process's configuration stays
// the first world's.
class TwoWorlds : public ::testing::Test {
 protected:
  void SetUp() override {
    signInDemoUser();
    second.emplace();
    liveWorld().applyToConfig();
  }

  static devsim::World& first() { return liveWorld(); }
  devsim::World& other() { return **second; }

  std::optional<devsim::LocalWorld> second;
};

TEST_F(TwoWorlds, EachEnginesStreamFromTheWorldTheyWereMadeForAtTheSameTime) {
  const int firstRegistrations = first().relay().registrations(kDoorbell);
  const int otherRegistrations = other().relay().registrations(kDoorbell);
  WorldSession onFirst(liveEngines(first()), first());
  WorldSession onOther(liveEngines(other()), other());
  onFirst.session->start();
  onOther.session->start();
  EXPECT_TRUE(onFirst.waitForPictures(3));
  EXPECT_TRUE(onOther.waitForPictures(3));
  EXPECT_EQ(first().relay().registrations(kDoorbell), firstRegistrations + 1);
  EXPECT_EQ(other().relay().registrations(kDoorbell), otherRegistrations + 1);
  EXPECT_EQ(onFirst.session->engines().position(), LiveSessionPositionP2PConnected);
  EXPECT_EQ(onOther.session->engines().position(), LiveSessionPositionP2PConnected);
  EXPECT_GE(onFirst.session->p2pHelper()->P2P_GetType(), 0);
  EXPECT_GE(onOther.session->p2pHelper()->P2P_GetType(), 0);
}

// A second session on the same engines waits, after its token, until the first has ended, and
// then streams; a session on other engines does not wait for either.
TEST_F(TwoWorlds, ASecondSessionOnTheSameEnginesWaitsForTheFirstsEndButNotForOtherEngines) {
  const auto engines = liveEngines(first());
  auto running = std::make_unique<WorldSession>(engines, first());
  running->session->start();
  ASSERT_TRUE(running->waitForPictures(3));
  const int registrations = first().relay().registrations(kDoorbell);

  WorldSession waiting(engines, first());
  waiting.session->start();
  WorldSession elsewhere(liveEngines(other()), other());
  elsewhere.session->start();
  EXPECT_TRUE(elsewhere.waitForPictures(3)) << "other engines do not wait";
  quietFor(3 * 200);  // 3x the 200 ms re-check for an earlier session
  EXPECT_EQ(first().relay().registrations(kDoorbell), registrations);
  EXPECT_EQ(waiting.shown, 0);
  EXPECT_EQ(engines->position(), LiveSessionPositionP2PConnected);

  running.reset();  // stops it: the engines' phase ends
  EXPECT_TRUE(waiting.waitForPictures(3));
  EXPECT_EQ(first().relay().registrations(kDoorbell), registrations + 1);
}

}  // namespace
}  // namespace live::testing

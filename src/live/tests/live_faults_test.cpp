#include <gtest/gtest.h>

#include <mutex>

#include "device_video_stream.h"
#include "live/session/live_session_position.h"
#include "live_fixture.h"
#include "media/my_recoder.h"
#include "platform/testing/wait.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

// The device answers on the relay only: no 9, so the test decides what the ring gets.
class RelayOnly : public LiveFixture {
 protected:
  void SetUp() override {
    LiveFixture::SetUp();
    devsim::RelaySwitches switches;
    switches.p2pReady = false;
    world().relay().setSwitches(kDoorbell, switches);
  }
  void TearDown() override {
    world().relay().setSwitches(kDoorbell, {});
    LiveFixture::TearDown();
  }
  void sendFrames(devsim::DeviceVideoStream& video, int n) {
    for (int i = 0; i < n; ++i) {
      const auto frame = video.nextRelayFrame();
      world().relay().sendMessage(kDoorbell, frame.cmd, frame.payload);
    }
  }
};

TEST_F(RelayOnly, AFirstFrameThatGivesNoPictureLeavesTheDisplayLoopRunning) {
  open(doorbell());
  ASSERT_TRUE(waitForStreamRequested());
  world().relay().sendMessage(kDoorbell, devlink::CommandCodeRelayH264KeyFrame,
                              std::vector<uint8_t>(500, 0x5A));
  quietFor(300);  // a loopback round trip to the relay and back
  devsim::DeviceVideoStream video;
  sendFrames(video, 15);
  EXPECT_TRUE(waitForPicture(3));
  EXPECT_EQ(screen->m_vwidth(), 640);
  leave();
}

TEST_F(RelayOnly, AFullRingDropsOnMainUpToTheNextKeyFrame) {
  open(doorbell());
  ASSERT_TRUE(waitForStreamRequested());
  devsim::DeviceVideoStream video;
  {
    // The display loop held at its picture writer: main takes far more frames than the ring
    // holds, and the reply behind them, without ever waiting for the loop.
    std::lock_guard heldLoop(screen->pictureWriter());
    sendFrames(video, 90);
    world().relay().sendMessage(kDoorbell, devlink::CommandCodeGetBatteryReply, {50});
    ASSERT_TRUE(waitUntil([&] { return screen->count("battery 50") == 1; }, 30000));
  }
  // Frames after a drop wait for a key frame (one every 2 s): the picture goes on from there.
  ASSERT_TRUE(waitForPicture(5));
  sendFrames(video, 45);
  EXPECT_TRUE(waitForPicture(10));
  leave();
}

TEST_F(LiveFixture, AnEarlierSessionIsWaitedForOnTheMainQueue) {
  engines->setPosition(LiveSessionPositionStreamRequested);  // an earlier session streams
  const int registrations = world().relay().registrations(kDoorbell);
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return !world().cloud().requests().empty(); }));
  quietFor(3 * 200);  // 3x the 200 ms re-check for an earlier session
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);
  engines->setPosition(LiveSessionPositionEnded);
  EXPECT_TRUE(waitForPicture(3));
  leave();
}

// One session at a time, each screen with its own: a second screen waits while the first one
// streams, and once the first has gone its frames reach the second, not the first.
TEST_F(LiveFixture, ASecondScreenWaitsForTheFirstsTeardownAndShowsItsOwnPictures) {
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  const int registrations = world().relay().registrations(kDoorbell);
  const size_t requests = world().cloud().requests().size();
  auto second = std::make_shared<RecordingLiveScreen>(engines);
  second->setDevModel(doorbell());
  ui::Window window;
  window.show();
  window.setRootViewController(second);
  ASSERT_TRUE(waitUntil([&] { return world().cloud().requests().size() > requests; }));
  quietFor(3 * 200);  // 3x the 200 ms re-check for an earlier session
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);
  EXPECT_EQ(second->picturesShown(), 0);

  navigation().popViewController(false);  // its loops end before the pop returns
  const int64_t firstShown = screen->picturesShown();
  EXPECT_TRUE(waitUntil([&] { return second->picturesShown() >= 3; }, 30000));
  EXPECT_EQ(screen->picturesShown(), firstShown) << "the first screen drew after it went";

  window.setRootViewController(nullptr);
  EXPECT_TRUE(waitUntilLiveIdle(*second));
}

class StreamFaults : public LiveFixture {
 protected:
  devsim::DeviceStreamer& streamer() { return *world().p2pDevice(kDoorbell)->streamer(); }
  void TearDown() override {
    streamer().setSettings({});
    LiveFixture::TearDown();
  }
};

TEST_F(StreamFaults, ABadLengthDropsWhatIsHeldAndTheStreamGoesOn) {
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  for (const int32_t len : {-8, 250'000, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(len);
    streamer().sendBadLength(len);
    EXPECT_TRUE(waitForPicture(5));
  }
  EXPECT_EQ(position(), LiveSessionPositionP2PConnected);
  leave();
}

TEST_F(StreamFaults, SoundBlocksOverTheOldBufferSizePlayWhole) {
  devsim::StreamSettings settings;
  settings.oversizeSound = true;
  streamer().setSettings(settings);
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  const int64_t before = screen->playAudioCount();
  ASSERT_TRUE(waitUntil([&] { return screen->playAudioCount() >= before + 5; }));
  EXPECT_TRUE(audioUnit().playFlag());
  leave();
}

TEST_F(StreamFaults, SoundOnTheRawChannelPlaysFromItsThirdBlock) {
  devsim::StreamSettings settings;
  settings.soundOnRaw = true;
  streamer().setSettings(settings);
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return screen->playAudioCount() >= 3; }));
  EXPECT_TRUE(waitUntil([&] { return audioUnit().playFlag(); }));
  leave();
}

}  // namespace
}  // namespace live::testing

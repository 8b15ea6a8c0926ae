#include <gtest/gtest.h>

#include <QDir>

#include "live/session/live_session_position.h"
#include "live_fixture.h"
#include "media/file_path_manager.h"
#include "media/my_recoder.h"
#include "platform/application.h"
#include "platform/testing/wait.h"
#include "recording_probe.h"
#include "sound_probe.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using platform::testing::waitUntil;

std::vector<int> codesSent(devsim::World& world, const char* uid) {
  std::vector<int> codes;
  for (const auto& m : world.relay().received(uid)) codes.push_back(m.cmd);
  return codes;
}

QString newestRecording() {
  QDir folder(media::FilePathManager::recordingsFolder());
  const auto files = folder.entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
  return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

TEST_F(LiveFixture, OpensToAPictureWithSoundAndLeavesEverythingClosed) {
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  EXPECT_TRUE(platform::Application::shared().isLive());
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(log.positions(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(screen->m_vwidth(), 640);
  EXPECT_EQ(screen->m_vheight(), 360);
  EXPECT_EQ(screen->count("p2p"), 1);
  EXPECT_TRUE(screen->reports.empty());

  // The device's tone plays from the third block on.
  MonitorRecorder monitor;
  monitor.start();
  // The device's tone is played at an amplitude of 8000; on a loaded machine the first blocks
  // reach the sink with gaps, so the test waits for a whole 100 ms of it.
  EXPECT_TRUE(waitUntil([&] { return toneLevel(monitor.heard(), 440) > 2000; }));
  EXPECT_TRUE(audioUnit().playFlag());

  leave();
  // The engines' first picture was shown five times, every later one once.
  EXPECT_EQ(screen->picturesShown(), screen->frameOfCount() + 4);
  EXPECT_EQ(position(), LiveSessionPositionEnded);
  const auto positions = log.positions();
  EXPECT_EQ(std::vector<int>(positions.end() - 3, positions.end()), (std::vector<int>{7, 8, 10}));
  const auto codes = codesSent(world(), kDoorbell);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), devlink::CommandCodeStartAV);
  EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()),
            (std::vector<int>{devlink::CommandCodeSetTimeZone, devlink::CommandCodeStopAV}));
  EXPECT_TRUE(waitUntil([&] { return world().relay().openConnections() == 0; }));
  EXPECT_FALSE(platform::Application::shared().isLive());
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_FALSE(audioUnit().playFlag());
}

TEST_F(LiveFixture, ARecordingHoldsThePictureAndTheDevicesSound) {
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  // The recorder takes its parameter sets from a key frame it was handed (the very first frame
  // is not); the device sends one every 2 s.
  bool opened = false;
  ASSERT_TRUE(waitUntil([&] {
    screen->avDataCodec()->startRecord([&](bool ok) { opened = ok; });
    return opened;
  }));
  // Writing starts at the next key frame; two of them apart, the file has both tracks.
  ASSERT_TRUE(waitForPicture(70));
  screen->avDataCodec()->stopRecord();
  const QString file = newestRecording();
  ASSERT_FALSE(file.isEmpty());
  const auto streams = streamsOf(file);
  EXPECT_TRUE(streams.contains(QStringLiteral("h264"))) << streams.join(',').toStdString();
  EXPECT_TRUE(streams.contains(QStringLiteral("aac"))) << streams.join(',').toStdString();
  leave();
}

TEST_F(LiveFixture, TalkReachesTheDeviceAsALawOnTheRawChannel) {
  auto* device = world().p2pDevice(kDoorbell);
  ASSERT_NE(device, nullptr);
  auto settings = device->streamer()->settings();
  settings.sound = false;  // only the test's tone in the room
  device->streamer()->setSettings(settings);
  open(doorbell());
  ASSERT_TRUE(waitForPicture(3));
  TonePlayer tone(1000);
  ASSERT_TRUE(waitUntilHeard(1000));  // talk starts once the tone is in the room
  const uint64_t before = device->rawReceivedCount();
  audioUnit().startRecod();
  std::string talk;  // a second of it, at 8000 A-law bytes a second, past its first ten blocks
  ASSERT_TRUE(waitUntil([&] {
    talk.clear();
    for (const auto& block : device->rawReceivedAfter(before + 10)) talk += block;
    return talk.size() >= 8000;
  }));
  audioUnit().stopRecod();
  // The room's tone is played at an amplitude of 8000.
  EXPECT_GT(toneLevel(decodeALaw(talk), 1000), 1000);
  leave();
  settings.sound = true;
  device->streamer()->setSettings(settings);
}

}  // namespace
}  // namespace live::testing

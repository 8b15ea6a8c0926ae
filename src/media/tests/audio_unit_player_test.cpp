/*
 * Drives the audio unit player's capture and playback callbacks by hand and checks how bytes pass
 * between them. Captured sound enters through processBuffer or recordingCallback, moves to the
 * playback queue, and leaves through playbackCallback, which pads with zeros. The last test covers
 * starting, restarting and stopping.
 */
#include "media/audio_unit_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::waitUntil;

TEST(AudioUnitPlayer, EachRequestTakesAtMost1024BytesAndSilenceFillsTheRest) {
  struct Case {
    size_t queued;
    size_t ask;
    size_t played;
  };
  for (const auto& c :
       {Case{3000, 1024, 1024}, Case{3000, 2048, 1024}, Case{300, 1024, 300}, Case{0, 512, 0}}) {
    SCOPED_TRACE(c.ask);
    AudioUnitPlayer player;
    const std::vector<char> captured(c.queued, 0x33);
    player.processBuffer(captured.data(), captured.size());
    // The captured bytes must be in the playback queue before the request below; the next test
    // waits for that instead.
    player.clearDataArray();
    // The fill differs from both the sound (0x33) and silence (0), so a byte left unwritten makes
    // the counts fall short.
    std::vector<char> out(c.ask, 0x7E);  // whatever the unit left there
    player.playbackCallback(out.data(), out.size());
    EXPECT_EQ(std::count(out.begin(), out.end(), 0x33), static_cast<long>(c.played));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<long>(c.ask - c.played));
    EXPECT_EQ(player.playbackQueued(), c.queued - c.played);
  }
}

TEST(AudioUnitPlayer, CapturedSoundReachesThePlaybackQueueInOrder) {
  AudioUnitPlayer player;
  std::vector<int16_t> block(160);
  for (int16_t n = 1; n <= 4; ++n) {
    std::fill(block.begin(), block.end(), n);
    player.recordingCallback(block.data(), 160);
  }
  EXPECT_EQ(player.audioBuffer().size(), 320u);
  // Four blocks of 160 two-byte samples make 1,280 bytes.
  ASSERT_TRUE(waitUntil([&] { return player.playbackQueued() == 1280; }));
  std::vector<int16_t> out(1024);
  player.playbackCallback(reinterpret_cast<char*>(out.data()), 2048);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[200], 2);
  // The request takes 512 samples: three whole blocks (480) and 32 of the fourth, leaving 128
  // samples, or 256 bytes, queued.
  EXPECT_EQ(out[511], 4);  // 1,024 bytes reach into the fourth block
  EXPECT_EQ(out[512], 0);
  EXPECT_EQ(player.playbackQueued(), 256u);
}

TEST(AudioUnitPlayer, StartsOnceAndRestartsEmpty) {
  AudioUnitPlayer player;
  player.start();
  player.start();
  EXPECT_TRUE(player.isStarted());
  const std::vector<char> captured(500, 1);
  player.processBuffer(captured.data(), captured.size());
  player.startAudio();
  EXPECT_TRUE(player.isStarted());
  // The sum is checked because the 500 bytes could be in either queue when the restart comes.
  EXPECT_EQ(player.captureQueued() + player.playbackQueued(), 0u);
  player.stop();
  EXPECT_FALSE(player.isStarted());
}

}  // namespace
}  // namespace media

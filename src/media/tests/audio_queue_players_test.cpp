#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "media/audio_player.h"
#include "media/player.h"
#include "media/recoder.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::spinFor;
using platform::testing::waitUntil;

bool soundServer() { return qEnvironmentVariableIsSet("PULSE_SERVER"); }

class Source : public AudioPlayerGetBuffer {
 public:
  explicit Source(int answer) : answer_(answer) {}
  int getBuffer(char* buffer, int*) override {
    std::memset(buffer, 0x11, std::clamp(answer_, 0, 4096));
    return answer_;
  }

 private:
  int answer_;
};

TEST(AudioPlayer, EachBufferGetsWhatTheDelegateGaveOrSilence) {
  struct Case {
    int answer;      // the delegate's result; -1: no delegate
    int bytes;       // what the buffer plays
    char firstByte;  // its content
  };
  const Case cases[] = {{100, 100, 0x11}, {4096, 4096, 0x11}, {9000, 4096, 0x11},
                        {0, 4096, 0},     {-5, 4096, 0},      {-1, 4096, 0}};
  AudioPlayer player;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto source = std::make_shared<Source>(c.answer);
    if (c.answer == -1) {
      player.setDelegate({});
    } else {
      player.setDelegate(source);
    }
    std::vector<char> buffer(AudioPlayer::kBufferBytes, 0x7F);
    EXPECT_EQ(player.audioQueueOutput(buffer.data()), c.bytes);
    EXPECT_EQ(buffer[0], c.firstByte);
  }
}

TEST(AudioPlayer, PlaysAndPausesOnTheServer) {
  AudioPlayer player;
  auto source = std::make_shared<Source>(0);
  player.setDelegate(source);
  player.play();
  spinFor(300);
  player.pause();
  player.dispose();
}

class Sink : public recordAudioDelegate {
 public:
  void sendAudioBuf(const char*, int len) override {
    std::lock_guard lock(mutex);
    sizes.push_back(len);
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return sizes.size();
  }
  std::mutex mutex;
  std::vector<int> sizes;
};

TEST(Recoder, StartRightAfterCreationRecords80msBuffers) {
  if (!soundServer()) GTEST_SKIP() << "needs the test sound server";
  auto sink = std::make_shared<Sink>();
  {
    Recoder recoder;
    recoder.setM_delegate(sink);
    recoder.start();  // before its set-up has run on its own thread
    ASSERT_TRUE(waitUntil([&] { return sink->count() >= 3; }));
    recoder.stop();
  }
  const size_t after = sink->count();
  spinFor(200);
  EXPECT_EQ(sink->count(), after);
  for (int len : sink->sizes) EXPECT_EQ(len, Recoder::kFrameSize);
}

TEST(Player, SecondBlockStartsTheSoundAndPlayedBlocksAreNotReplayed) {
  if (!soundServer()) GTEST_SKIP() << "needs the test sound server";
  Player player;
  ASSERT_TRUE(player.initOpenAl());
  std::vector<int16_t> block(1600, 1000);  // 100 ms at 16 kHz
  const unsigned bytes = static_cast<unsigned>(block.size() * 2);
  player.openAudio(block.data(), bytes);
  EXPECT_NE(player.state(), AL_PLAYING);
  EXPECT_EQ(player.queuedBuffers(), 1);
  player.openAudio(block.data(), bytes);
  EXPECT_EQ(player.state(), AL_PLAYING);
  EXPECT_EQ(player.queuedBuffers(), 2);
  ASSERT_TRUE(waitUntil([&] { return player.state() == AL_STOPPED; }));
  // Run dry: the next block plays alone.
  player.openAudio(block.data(), bytes);
  player.openAudio(block.data(), bytes);
  EXPECT_EQ(player.queuedBuffers(), 2);
  player.clearOpenAL();
}

}  // namespace
}  // namespace media

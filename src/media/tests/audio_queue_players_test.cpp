#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "media/audio_player.h"
#include "media/player.h"
#include "media/recoder.h"
#include "media/tests/audio_test_support.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::quietFor;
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

// A steady tone, one buffer after another.
class ToneSource : public AudioPlayerGetBuffer {
 public:
  static constexpr double kHz = 1250;  // a whole number of periods in each 80 ms recording
  static constexpr double kAmplitude = 8000;
  int getBuffer(char* buffer, int*) override {
    const auto pcm = testing::tone(1024, kHz, 8000, kAmplitude, played_);
    played_ += 1024;
    std::memcpy(buffer, pcm.data(), pcm.size() * 2);
    return static_cast<int>(pcm.size() * 2);
  }

 private:
  int64_t played_ = 0;
};

// What the microphone hears, as the tone's amplitude in each recorded buffer.
class ToneMeter : public recordAudioDelegate {
 public:
  void sendAudioBuf(const char* buf, int len) override {
    const double amplitude = testing::toneAmplitude(reinterpret_cast<const int16_t*>(buf),
                                                    size_t(len) / 2, ToneSource::kHz);
    std::lock_guard lock(mutex_);
    amplitudes_.push_back(amplitude);
  }
  // Whether a buffer recorded after the last call heard the tone at above `level` (or, with
  // loud false, below it).
  bool heardSinceLastAsked(double level, bool loud) {
    std::lock_guard lock(mutex_);
    bool heard = false;
    for (size_t i = seen_; i < amplitudes_.size(); ++i)
      heard = heard || (loud ? amplitudes_[i] > level : amplitudes_[i] < level);
    seen_ = amplitudes_.size();
    return heard;
  }
  // Whether the last `count` buffers, all recorded after the last call of either, heard the tone
  // below `level`; then later calls look only at buffers after them.
  bool quietThroughLast(size_t count, double level) {
    std::lock_guard lock(mutex_);
    if (amplitudes_.size() < seen_ + count) return false;
    if (!std::all_of(amplitudes_.end() - ptrdiff_t(count), amplitudes_.end(),
                     [level](double a) { return a < level; }))
      return false;
    seen_ = amplitudes_.size();
    return true;
  }
  // For failure messages: the amplitudes heard so far.
  std::string heard() {
    std::lock_guard lock(mutex_);
    std::string out;
    for (double a : amplitudes_) out += std::to_string(int(a)) + " ";
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<double> amplitudes_;
  size_t seen_ = 0;
};

// The null sink's monitor is the test server's microphone: what plays there is heard. Other
// tests may play at the same time, so only this tone's own frequency counts.
TEST(AudioPlayer, PlaysAndPausesOnTheServer) {
  if (!soundServer()) GTEST_SKIP() << "needs the test sound server";
  auto meter = std::make_shared<ToneMeter>();
  Recoder microphone;
  microphone.setM_delegate(meter);
  microphone.start();

  AudioPlayer player;
  auto source = std::make_shared<ToneSource>();
  player.setDelegate(source);
  player.play();
  EXPECT_TRUE(waitUntil([&] {
    return meter->heardSinceLastAsked(ToneSource::kAmplitude / 2, true);
  })) << "the tone does not reach the sink: "
      << meter->heard();
  player.pause();
  // On a loaded machine the tone can falter before the pause takes effect, the server's buffer
  // run dry for a moment: the pause is the tone gone for as long as the queue's buffers play
  // (3x 256 ms), in recorded 80 ms buffers.
  EXPECT_TRUE(waitUntil([&] { return meter->quietThroughLast(10, ToneSource::kAmplitude / 10); }))
      << "the tone goes on after the pause: " << meter->heard();
  quietFor(800);  // 3x the 256 ms a queue buffer plays
  EXPECT_FALSE(meter->heardSinceLastAsked(ToneSource::kAmplitude / 2, true))
      << "it came back: " << meter->heard();
  player.play();
  EXPECT_TRUE(waitUntil([&] {
    return meter->heardSinceLastAsked(ToneSource::kAmplitude / 2, true);
  })) << "no tone after the pause ended: "
      << meter->heard();
  player.dispose();
  microphone.stop();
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
  quietFor(240);  // 3x the 80 ms buffer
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

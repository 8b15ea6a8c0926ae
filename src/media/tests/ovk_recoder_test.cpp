/*
 * Feeds tones to an OvkRecoder and checks what its delegate gets back: 16-bit samples in G.711
 * mode, otherwise packets stamped with a time offset. Listener collects both under one mutex,
 * since results may arrive on another thread while a test polls for them. Each test sets the
 * delegate, and the mode where it matters, before sound goes in.
 */
#include "media/ovk_recoder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <mutex>

#include "media/tests/audio_test_support.h"
#include "platform/testing/wait.h"

namespace media {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

class Listener : public OvkRecoderDelegate {
 public:
  void dealAudioData(const std::vector<uint8_t>& data, int64_t offsetUs) override {
    std::lock_guard lock(mutex);
    offsets.push_back(offsetUs);
    // 0xFF opens the ADTS sync word, so a packet must arrive with its header and can't be empty.
    EXPECT_EQ(data[0], 0xFF);
  }
  void dealG711AudioData(const char* pcm, int len) override {
    std::lock_guard lock(mutex);
    g711Bytes += len;
    const auto* s = reinterpret_cast<const int16_t*>(pcm);
    // len counts bytes, two to a sample: 320 bytes append 160 samples.
    g711.insert(g711.end(), s, s + len / 2);
  }
  // Takes the mutex itself, so a caller must not already hold it: std::mutex is not recursive.
  size_t packets() {
    std::lock_guard lock(mutex);
    return offsets.size();
  }
  std::mutex mutex;
  std::vector<int64_t> offsets;
  std::vector<int16_t> g711;
  size_t g711Bytes = 0;
};

// frames counts per channel: 960 make 20 ms, 48000 a full second.
AudioSampleBuffer stereo48k(int frames) {
  const auto mono = testing::tone(frames, 440.0, 48000);
  AudioSampleBuffer buffer;
  buffer.sampleRate = 48000;
  buffer.channels = 2;
  buffer.samples = testing::stereo(mono);
  return buffer;
}

TEST(OvkRecoder, G711ModeGives8kMonoAndNoAAC) {
  auto recoder = OvkRecoder::create();
  auto listener = std::make_shared<Listener>();
  recoder->setDelegate(listener);
  recoder->setIsG711Encoder(true);
  for (int i = 0; i < 50; ++i) recoder->captureOutput(stereo48k(960), OvkRecoder::kAudioConnection);
  // One second at 48 kHz becomes about one second at 8 kHz.
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(listener->mutex);
    // 7800 is the lower edge of the 8000 ± 200 checked below.
    return listener->g711.size() >= 7800;
  }));
  std::lock_guard lock(listener->mutex);
  EXPECT_TRUE(listener->offsets.empty());
  EXPECT_NEAR(double(listener->g711.size()), 8000.0, 200.0);
  // Skips the first 125 ms and measures half a second; 1000 + 4000 stays inside the 7800 samples
  // already waited for.
  EXPECT_GT(testing::rms(listener->g711.data() + 1000, 4000), 3000.0);
}

TEST(OvkRecoder, OnlyItsOwnConnectionReachesTheEncoder) {
  auto recoder = OvkRecoder::create();
  auto listener = std::make_shared<Listener>();
  recoder->setDelegate(listener);
  recoder->captureOutput(stereo48k(48000), OvkRecoder::kAudioConnection + 1);
  quietFor(300);  // the encoder's queue would turn that second into packets well within this
  EXPECT_EQ(listener->packets(), 0u);
  recoder->captureOutput(stereo48k(48000), OvkRecoder::kAudioConnection);
  EXPECT_TRUE(waitUntil([&] { return listener->packets() >= 5; }));
}

TEST(OvkRecoder, AACPacketsCarryTheTimeSinceTheStart) {
  auto recoder = OvkRecoder::create();
  auto listener = std::make_shared<Listener>();
  recoder->setDelegate(listener);
  recoder->startOvkRecod();
  const int64_t start = recoder->startTimeUs();
  ASSERT_GT(start, 0);
  // The clock, not an event: the offsets must count the time since the start.
  ASSERT_TRUE(
      waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() * 1000 - start >= 300000; }));
  // Sound of our own, beside whatever the microphone gives (the encoder keeps the format of
  // the first block it gets).
  recoder->captureOutput(stereo48k(48000), OvkRecoder::kAudioConnection);
  ASSERT_TRUE(waitUntil([&] { return listener->packets() >= 5; }));
  const int64_t latestPossible = QDateTime::currentMSecsSinceEpoch() * 1000 - start;
  {
    // The inner block drops the lock before the recorder restarts, so a delegate call waiting for
    // the mutex can go on.
    std::lock_guard lock(listener->mutex);
    for (int64_t offset : listener->offsets) {
      EXPECT_GE(offset, 0);
      EXPECT_LE(offset, latestPossible);
    }
    // The microphone may have given packets during the 300 ms wait, so only the newest has to lie
    // beyond it.
    EXPECT_GE(listener->offsets.back(), 300000);
  }
  // A second start while recording restarts the capture; the offsets still count from the first.
  recoder->startOvkRecod();
  EXPECT_TRUE(recoder->isRunning());
  EXPECT_EQ(recoder->startTimeUs(), start);
  recoder->stopOvkRecod();
  EXPECT_EQ(recoder->startTimeUs(), 0);
  recoder->startOvkRecod();
  // At least 300 ms have passed since the first start, so a start time left over from it would
  // fail here.
  EXPECT_GE(recoder->startTimeUs(), start + 300000);
  recoder->stopOvkRecod();
}

TEST(OvkRecoder, RecordsTheMicrophoneOnTheServer) {
  if (!qEnvironmentVariableIsSet("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
  auto recoder = OvkRecoder::create();
  auto listener = std::make_shared<Listener>();
  recoder->setDelegate(listener);
  recoder->setIsG711Encoder(true);
  recoder->startOvkRecod();
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(listener->mutex);
    // 1600 bytes are 800 samples, 100 ms at 8 kHz; what they sound like is not checked.
    return listener->g711Bytes >= 1600;
  }));
  recoder->stopOvkRecod();
}

}  // namespace
}  // namespace media

/*
 * Checks the AAC encoder by feeding it generated tones and decoding what comes out with the
 * project's own decoder. A collector stands in as the delegate and keeps packets, times and an
 * error count; the tests then look at packet lengths, time steps, the number of decoded samples
 * and gaps in the tone. Each test flushes before it reads the collector, since samples short of a
 * whole frame are otherwise still held by the encoder.
 */
#include "media/aac_encoder.h"

#include <gtest/gtest.h>

#include <mutex>

#include "media/aac_decoder.h"
#include "media/tests/audio_test_support.h"

namespace media {
namespace {

using testing::longestQuietRun;
using testing::tone;

class Collector : public AACEncoderDelegate {
 public:
  void gotAACEncodedData(const std::vector<uint8_t>& data, int64_t timestampUs,
                         const AACError* error) override {
    // The tests read the members without this lock, which relies on flush() having delivered
    // everything before it returns.
    std::lock_guard lock(mutex);
    if (error) {
      ++errors;
      return;
    }
    packets.push_back(data);
    timestamps.push_back(timestampUs);
  }
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<int64_t> timestamps;
  int errors = 0;
};

std::vector<int16_t> decodeAll(const std::vector<std::vector<uint8_t>>& packets) {
  AACDecoder decoder;
  std::vector<int16_t> pcm;
  int16_t out[4096];
  for (const auto& p : packets) {
    const int n = decoder.decodeAACData(p.data(), out, static_cast<int>(p.size()));
    // The decoder's result counts bytes, two to a sample, hence n / 2; a packet that gives nothing
    // or fails adds no samples.
    if (n > 0) pcm.insert(pcm.end(), out, out + n / 2);
  }
  return pcm;
}

TEST(AACEncoder, AdtsHeader) {
  struct Case {
    int packet;
    std::array<uint8_t, 7> header;
  };
  // The length written is the packet plus the 7 header bytes. 200 gives 207 = 25 * 8 + 7, so 0x19
  // in the fifth byte and all three top bits set in the sixth. 2041 gives 2048, the first length
  // to reach the fourth byte, which turns 0x40 into 0x41.
  const Case cases[] = {
      {200, {0xFF, 0xF1, 0x6C, 0x40, 0x19, 0xFF, 0xFC}},
      {0, {0xFF, 0xF1, 0x6C, 0x40, 0x00, 0xFF, 0xFC}},
      {2041, {0xFF, 0xF1, 0x6C, 0x41, 0x00, 0x1F, 0xFC}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AACEncoder::adtsDataForPacketLength(c.packet), c.header) << c.packet;
  }
}

// Every piece size, small or large, reaches the file whole and in order.
TEST(AACEncoder, EveryGatheredSampleIsEncodedInOrder) {
  constexpr int kTotal = 16000;  // 2 s
  for (int piece : {160, 320, 1024, 1500, 8000}) {
    SCOPED_TRACE(piece);
    auto collector = std::make_shared<Collector>();
    AACEncoder encoder;
    encoder.setDelegate(collector);
    const auto pcm = tone(kTotal);
    for (int at = 0; at < kTotal; at += piece) {
      AudioSampleBuffer buffer;
      const int n = std::min(piece, kTotal - at);
      buffer.samples.assign(pcm.begin() + at, pcm.begin() + at + n);
      // One sample at 8 kHz lasts 125 microseconds, so each piece carries the time of its own
      // first sample.
      buffer.presentationTimeUs = int64_t(at) * 125;
      encoder.encode(std::move(buffer));
    }
    encoder.flush();

    ASSERT_EQ(collector->errors, 0);
    for (size_t i = 0; i < collector->packets.size(); ++i) {
      const auto& p = collector->packets[i];
      ASSERT_GE(p.size(), 7u);
      // The 13-bit ADTS length is spread over three bytes, 2 + 8 + 3 bits, and counts the header
      // too, so it must equal the whole packet.
      const int length = ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5);
      EXPECT_EQ(length, static_cast<int>(p.size()));
      if (i > 0) {
        // 1,024 samples of 125 microseconds each: the step depends on the frame, whatever the size
        // of the pieces fed in.
        EXPECT_EQ(collector->timestamps[i] - collector->timestamps[i - 1], 128000);
      }
    }
    const auto decoded = decodeAll(collector->packets);
    // The codec's priming frame comes first; every input sample follows.
    EXPECT_GE(decoded.size(), size_t(kTotal));
    // The two extra frames leave room for the priming frame and for the padding that fills up the
    // last one.
    EXPECT_LE(decoded.size(), size_t(kTotal + 2 * AACEncoder::kFrameSamples));
    EXPECT_EQ(longestQuietRun(decoded, 1024 + 400, kTotal), 0u);
  }
}

TEST(AACEncoder, ResetDropsWhatWasGathered) {
  auto collector = std::make_shared<Collector>();
  AACEncoder encoder;
  encoder.setDelegate(collector);
  AudioSampleBuffer stale;
  stale.samples = tone(1000);
  // 1,000 samples are less than one frame, so they are still waiting when reset() comes. The 2,048
  // fresh ones fill exactly two frames; any stale ones left over would push the count past that.
  encoder.encode(stale);
  encoder.reset();
  AudioSampleBuffer fresh;
  fresh.samples = tone(2048);
  encoder.encode(fresh);
  encoder.flush();
  const auto decoded = decodeAll(collector->packets);
  // The priming frame and the fresh samples only.
  EXPECT_EQ(decoded.size(), size_t(AACEncoder::kFrameSamples + 2048));
}

TEST(AACEncoder, WithoutDelegateEncodingStillRuns) {
  AACEncoder encoder;
  AudioSampleBuffer buffer;
  buffer.samples = tone(4096);
  encoder.encode(buffer);
  encoder.flush();
  auto late = std::make_shared<Collector>();
  encoder.setDelegate(late);
  // With the late delegate set, a second flush must bring nothing: sound encoded before it came is
  // not kept for it.
  encoder.flush();
  EXPECT_TRUE(late->packets.empty());
}

TEST(AACEncoder, ConvertsOtherRatesAndChannelsTo8kMono) {
  auto collector = std::make_shared<Collector>();
  AACEncoder encoder;
  encoder.setDelegate(collector);
  // One second at 48 kHz, so about 8,000 samples must come back. Reading the two channels as one
  // would double that and break the upper bound.
  const auto mono = tone(48000, 440.0, 48000);
  AudioSampleBuffer buffer;
  buffer.sampleRate = 48000;
  buffer.channels = 2;
  buffer.samples = testing::stereo(mono);
  encoder.encode(buffer);
  encoder.flush();
  const auto decoded = decodeAll(collector->packets);
  EXPECT_GE(decoded.size(), 7900u);
  EXPECT_LE(decoded.size(), 8000u + 2048u);
  EXPECT_EQ(longestQuietRun(decoded, 1024 + 400, 7800), 0u);
}

}  // namespace
}  // namespace media

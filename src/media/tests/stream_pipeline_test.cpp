// The device stream through parser, live ring and decoder, as the live view runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/device_av_buffer.h"
#include "media/h264_decoder.h"
#include "stream_fixtures.h"

namespace media {
namespace {

struct Shown {
  uint64_t time;
  int width, height, key;
  std::vector<uint8_t> picture;
};

// Parser into the ring on one side; ring, decoder and picture buffer on the other.
std::vector<Shown> runPipeline(const std::vector<uint8_t>& messages) {
  DeviceAVBufferEx ring;
  EXPECT_EQ(initBufferEx(&ring), 0);
  DeviceProcessDoorBellData parser;
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  // One slot's size is enough for whatever frame the ring hands out, so this buffer is reused for
  // each of them.
  std::vector<char> frame(DeviceAVBufferEx::kSlotSize);
  std::vector<Shown> shown;
  const auto drain = [&] {
    uint64_t time = 0;
    int len;
    // A negative length means the ring is empty, which ends the drain.
    while ((len = getOneFrameEx_(&ring, frame.data(), &time)) >= 0) {
      Shown s{time, 0, 0, 0, {}};
      // A frame that gives no picture leaves no entry, so the tests see it as a gap in the times.
      if (!decoder.decodeH264Data(frame.data(), buffer.get(), s.width, s.height, len, 1, s.key)) {
        continue;
      }
      // The decoder has set width and height by now. The bytes are copied because the next decode
      // writes into the same buffer.
      const size_t size = YuvPlaneLayout{s.width, s.height}.totalSize();
      s.picture.assign(buffer->data(), buffer->data() + size);
      shown.push_back(std::move(s));
    }
  };
  parser.m_frameCallback = [&](const unsigned char* data, int length, int type) {
    if (type != 0) return;
    // A negative result means the frame was not taken. Draining makes room and the same frame is
    // tried again, since a dropped one would spoil the P frames that build on it.
    while (insertOneFrameEx(&ring, reinterpret_cast<const char*>(data), length,
                            frameTimeAfter(data, length)) < 0) {
      drain();
    }
  };
  // 1400 is the seed here, not a read size: being fixed, it repeats the same cuts on every run.
  testing::feedInReads(parser, messages, 1400);
  // Frames put in since the ring was last drained are still waiting.
  drain();
  return shown;
}

// Decodes from the first frame on, because a P frame needs those before it. upTo must be an
// element of frames itself: it is found by address, and a copy would never match.
std::vector<uint8_t> directDecode(const devsim::EncodedFrame& upTo,
                                  const std::vector<devsim::EncodedFrame>& frames) {
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  int w = 0, h = 0, key = 0;
  for (const auto& f : frames) {
    decoder.decodeH264Data(f.bytes.data(), buffer.get(), w, h, static_cast<int>(f.bytes.size()), 1,
                           key);
    if (&f == &upTo) break;
  }
  return {buffer->data(), buffer->data() + YuvPlaneLayout{w, h}.totalSize()};
}

TEST(StreamPipelineTest, EveryFrameArrivesWithItsTime) {
  const auto frames = testing::encodedFrames(640, 360, 40);
  const auto shown = runPipeline(testing::deviceMessages(frames));
  ASSERT_EQ(shown.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(shown[i].time, frames[i].timeUs);
    EXPECT_EQ(shown[i].key, frames[i].keyFrame ? 1 : 0);
  }
  // The last picture, frame 39, builds on the key frame 30 and the P frames after it, so a fault
  // in any of them would likely show here.
  EXPECT_EQ(shown.back().picture, directDecode(frames.back(), frames));
}

TEST(StreamPipelineTest, CorruptedHeadRecoversAtTheNextKeyFrame) {
  const auto frames = testing::encodedFrames(640, 360, 40);
  // The kind in the block head of frame 10 is spoilt.
  std::vector<uint8_t> stream;
  devsim::FrameStreamWriter writer(8000);
  for (const auto& f : frames) {
    writer.appendVideoFrame(stream, f.bytes.data(), f.bytes.size(), f.keyFrame, f.timeUs);
  }
  size_t head = 0;
  for (int i = 0; i < 10; ++i) {
    // With frames of 1,000 bytes each block would take 1,040, and frame 10 would start at 10,400.
    head += 12 + 28 + frames[i].bytes.size();  // frames below 8,000 bytes go whole
    ASSERT_LE(frames[i].bytes.size(), 8000u);
  }
  stream[head + 3] = 0xA3;
  const auto shown = runPipeline(devsim::FrameStreamWriter::toMessages(stream, 4000, 3));
  std::vector<uint64_t> times;
  for (const auto& s : shown) times.push_back(s.time);
  std::vector<uint64_t> expected;
  for (size_t i = 0; i < frames.size(); ++i) {
    // Frames 11 to 29 build on the lost frame 10, so 20 of the 40 times remain.
    if (i < 10 || i >= 30) expected.push_back(frames[i].timeUs);  // frame 30: the next key
  }
  EXPECT_EQ(times, expected);
  EXPECT_EQ(shown.back().picture, directDecode(frames.back(), frames));
}

TEST(StreamPipelineTest, LargerPicturesAreScaledIntoTheBuffer) {
  const auto frames = testing::encodedFrames(1920, 1080, 4);
  const auto shown = runPipeline(testing::deviceMessages(frames));
  ASSERT_EQ(shown.size(), frames.size());
  for (const auto& s : shown) {
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
  }
}

}  // namespace
}  // namespace media

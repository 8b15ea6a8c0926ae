/*
 * Pulls H.264 frames from the simulated camera by hand and checks what the app's own code makes of
 * them. nextStreamMessages() gives one frame cut into small messages, which the parser puts
 * together before decoding; nextRelayFrame() gives a whole frame that goes straight to the
 * decoder. Frame times are counted from the given start, so the expected values are exact and
 * nothing has to wait.
 */
#include "device_video_stream.h"

#include <gtest/gtest.h>

#include "media/device_process_door_bell_data.h"
#include "media/h264_decoder.h"
#include "wire/command.h"

namespace devsim {
namespace {

struct Received {
  uint64_t time;
  int width, height, key;
};

// The stream messages through the app's parser and decoder.
class StreamReceiver {
 public:
  StreamReceiver() {
    parser_.m_frameCallback = [this](const unsigned char* data, int length, int type) {
      if (type != 0) return;
      Received r{media::frameTimeAfter(data, length), 0, 0, 0};
      // Only decoded frames are kept, so a failed decode shows as a missing frame in the test's
      // count of 35.
      if (decoder_.decodeH264Data(data, buffer_.get(), r.width, r.height, length, 1, r.key)) {
        received.push_back(r);
      }
    };
  }
  void take(const std::vector<DeviceMessage>& messages) {
    for (const auto& m : messages) {
      // Header and payload together must fit in 1400 bytes.
      ASSERT_LE(m.payload.size() + devlink::Command::kSize, 1400u);
      const devlink::Command cmd{static_cast<uint16_t>(m.cmd),
                                 static_cast<int32_t>(m.payload.size())};
      ASSERT_EQ(parser_.handleFrameStream(&cmd, m.payload.data()), 0);
    }
  }
  std::vector<Received> received;

 private:
  media::DeviceProcessDoorBellData parser_;
  media::QvH264Decoder decoder_;
  std::shared_ptr<media::YuvPictureBuffer> buffer_ = media::YuvPictureBuffer::make();
};

TEST(DeviceVideoStreamTest, StreamMessagesCarryTimedFramesAndSwitchResolution) {
  DeviceVideoStream stream(1, 1'000'000);
  StreamReceiver receiver;
  for (int i = 0; i < 32; ++i) receiver.take(stream.nextStreamMessages());
  stream.setResolution(2);
  for (int i = 0; i < 3; ++i) receiver.take(stream.nextStreamMessages());
  ASSERT_EQ(receiver.received.size(), 35u);
  // Multiplying before dividing keeps the rounding from adding up: index 1 gives 66666 and index
  // 15 exactly 1000000, where 15 times 66666 would be 999990.
  const auto at = [](uint64_t start, uint64_t index) { return start + index * 1'000'000 / 15; };
  // The switch starts a new count at 3133333. Frame 33 is therefore due at 3133333 + 66666 =
  // 3199999, one less than the 3200000 of the old count.
  const uint64_t switched = at(1'000'000, 32);  // the new size goes on at the next frame's time
  for (size_t i = 0; i < receiver.received.size(); ++i) {
    const Received& r = receiver.received[i];
    EXPECT_EQ(r.time, i < 32 ? at(1'000'000, i) : at(switched, i - 32)) << i;
    EXPECT_EQ(r.key, i == 0 || i == 30 || i == 32) << i;  // every 2 s, and on the switch
    EXPECT_EQ(r.width, i < 32 ? 640 : 1280);
    EXPECT_EQ(r.height, i < 32 ? 360 : 720);
  }
}

// A receiver may join at any key frame: each carries the parameter sets it needs.
TEST(DeviceVideoStreamTest, EveryKeyFrameDecodesOnItsOwn) {
  DeviceVideoStream stream(1, 1'000'000);
  int keyFrames = 0;
  // 61 frames reach just far enough to include the key frame at index 60.
  for (int i = 0; i < 61; ++i) {
    const DeviceMessage frame = stream.nextRelayFrame();
    if (frame.cmd != devlink::CommandCodeRelayH264KeyFrame) continue;
    ++keyFrames;
    // A new decoder has seen nothing before, so it can't lean on parameter sets from an earlier
    // frame.
    media::QvH264Decoder fresh;
    auto buffer = media::YuvPictureBuffer::make();
    int w = 0, h = 0, key = 0;
    EXPECT_TRUE(fresh.decodeH264Data(frame.payload.data(), buffer.get(), w, h,
                                     static_cast<int>(frame.payload.size()), 1, key))
        << i;
    EXPECT_EQ(key, 1) << i;
  }
  EXPECT_EQ(keyFrames, 3);  // frames 0, 30 and 60
}

TEST(DeviceVideoStreamTest, RelayFramesAreWhole) {
  DeviceVideoStream stream;
  const DeviceMessage first = stream.nextRelayFrame();
  const DeviceMessage second = stream.nextRelayFrame();
  EXPECT_EQ(first.cmd, devlink::CommandCodeRelayH264KeyFrame);
  EXPECT_EQ(second.cmd, devlink::CommandCodeRelayH264Frame);
  media::QvH264Decoder decoder;
  auto buffer = media::YuvPictureBuffer::make();
  int w = 0, h = 0, key = 0;
  // One decoder takes both in order, because the second is no key frame and builds on the first.
  for (const auto& m : {first, second}) {
    EXPECT_TRUE(decoder.decodeH264Data(m.payload.data(), buffer.get(), w, h,
                                       static_cast<int>(m.payload.size()), 1, key));
  }
}

}  // namespace
}  // namespace devsim

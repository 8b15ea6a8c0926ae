#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame_stream_writer.h"
#include "simulated_device.h"
#include "test_pattern_encoder.h"

namespace devsim {

// A simulated device's live picture at its resolution (1: 640 x 360, 2: 1280 x 720), 15 frames
// a second, as the device sends it: on the P2P stream channel as frame-stream blocks cut into
// device messages, or on the relay as whole frames. Pacing is the caller's. One producer.
class DeviceVideoStream {
 public:
  static constexpr int kFps = 15;
  // Payload bytes of one stream message so that header and payload fill one 1,400-byte read.
  static constexpr size_t kStreamPayload = 1400 - 8;
  // The code of every stream message (the receiver reads only the length).
  static constexpr int kStreamCode = 3;

  explicit DeviceVideoStream(int resolution = 1, uint64_t startTimeUs = 0);

  // Switches the picture size; the next frame is a key frame of the new size.
  void setResolution(int resolution);
  int resolution() const { return resolution_; }
  // The time of the next frame, microseconds since 1970.
  uint64_t nextTimeUs() const { return nextTimeUs_; }

  // The next frame's blocks as stream messages.
  std::vector<DeviceMessage> nextStreamMessages(size_t maxPayload = kStreamPayload);
  // The next frame whole, as the relay carries it (code 2 for a key frame, else 3).
  DeviceMessage nextRelayFrame();

  // One sound block of the frame stream as stream messages.
  static std::vector<DeviceMessage> soundMessages(const std::vector<uint8_t>& block,
                                                  uint64_t timeUs,
                                                  size_t maxPayload = kStreamPayload);
  // Frame stream bytes cut into stream messages of at most maxPayload bytes each.
  static std::vector<DeviceMessage> toStreamMessages(const std::vector<uint8_t>& blocks,
                                                     size_t maxPayload);

 private:
  EncodedFrame nextFrame();

  int resolution_;
  uint64_t nextTimeUs_;
  uint64_t encoded_ = 0;  // frames of the current encoder
  std::unique_ptr<TestPatternEncoder> encoder_;
  FrameStreamWriter writer_;
};

}  // namespace devsim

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

  explicit DeviceVideoStream(int resolution = 1, uint64_t startTimeUs = 0);

  // Switches the picture size; the next frame is a key frame of the new size.
  void setResolution(int resolution);
  int resolution() const { return resolution_; }

  // The next frame's blocks as stream messages.
  std::vector<DeviceMessage> nextStreamMessages(size_t maxPayload = kStreamPayload);
  // The next frame whole, as the relay carries it (code 2 for a key frame, else 3).
  DeviceMessage nextRelayFrame();

 private:
  EncodedFrame nextFrame();

  int resolution_;
  uint64_t nextTimeUs_;
  std::unique_ptr<TestPatternEncoder> encoder_;
  FrameStreamWriter writer_;
};

}  // namespace devsim

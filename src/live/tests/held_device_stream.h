#pragma once

#include <optional>

#include "device_streamer.h"
#include "device_video_stream.h"

namespace live::testing {

// The doorbell's own P2P stream held, so that a test writes a recording's frames itself, as the
// device does; let go by the test's end.
class HeldDeviceStream {
 public:
  void hold();
  // The device streams with its own settings again; nothing when it was not held.
  void letGo();

 private:
  std::optional<devsim::StreamSettings> held_;
};

// Writes the next `count` frames of `video` on the doorbell's P2P stream channel, waiting while
// the channel is full.
void sendFrames(devsim::DeviceVideoStream& video, int count);

}  // namespace live::testing

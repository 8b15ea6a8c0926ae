/*
 * Swaps the simulated doorbell's streamer settings for a stalled copy and back, and writes a
 * video's messages into the doorbell's P2P session itself.
 */
#include "held_device_stream.h"

#include <gtest/gtest.h>

#include "link/p2p_datagram.h"
#include "platform/testing/wait.h"
#include "stages/live_stage.h"
#include "wire/command.h"
#include "world.h"

namespace live::testing {

void HeldDeviceStream::hold() {
  auto* streamer = liveWorld().p2pDevice(kDoorbell)->streamer();
  // Saved before the copy is stalled, since letGo() puts back exactly this value.
  held_ = streamer->settings();
  auto held = *held_;
  held.stalled = true;
  streamer->setSettings(held);
}

void HeldDeviceStream::letGo() {
  if (held_) liveWorld().p2pDevice(kDoorbell)->streamer()->setSettings(*held_);
  // Emptied so that a second letGo() changes nothing.
  held_.reset();
}

void sendFrames(devsim::DeviceVideoStream& video, int count) {
  auto& session = liveWorld().p2pDevice(kDoorbell)->session();
  for (int i = 0; i < count; ++i) {
    for (const auto& m : video.nextStreamMessages()) {
      const auto bytes = devlink::encodeMessage(uint16_t(m.cmd), m.payload);
      int written = -1;  // -1: the channel is full for now
      // Only -1 is retried. A failed ASSERT leaves just this function, so callers wrap it in
      // ASSERT_NO_FATAL_FAILURE.
      ASSERT_TRUE(platform::testing::waitUntil([&] {
        written =
            session.write(devlink::P2PChannelKcp2, reinterpret_cast<const char*>(bytes.data()),
                          unsigned(bytes.size()));
        return written != -1;
      }));
      ASSERT_GE(written, 0);
    }
  }
}

}  // namespace live::testing

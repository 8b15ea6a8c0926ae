/*
 * Streams simulated video frames to one relay session from a thread that lives as long as the
 * object. The session is held weakly and locked again for each frame, so the thread also ends by
 * itself once the connection is gone or closed. The destructor clears the running flag and then
 * joins.
 */
#include "relay_frame_feed.h"

#include <chrono>

#include "device_video_stream.h"
#include "wire/command.h"

namespace devsim {

RelayFrameFeed::RelayFrameFeed(std::weak_ptr<CommandConnection> session,
                               std::shared_ptr<SimulatedDevice> device)
    : session_(std::move(session)), device_(std::move(device)) {
  thread_ = std::thread([this] { loop(); });
}

RelayFrameFeed::~RelayFrameFeed() {
  running_ = false;
  thread_.join();
}

void RelayFrameFeed::loop() {
  const auto period = std::chrono::microseconds(1'000'000 / DeviceVideoStream::kFps);
  DeviceVideoStream video(device_->resolution());
  auto due = std::chrono::steady_clock::now();
  bool first = true;
  while (running_) {
    const auto session = session_.lock();
    if (!session || !session->open()) return;
    if (device_->resolution() != video.resolution()) video.setResolution(device_->resolution());
    const DeviceMessage frame = video.nextRelayFrame();
    session->send(first ? devlink::CommandCodeDeviceConnected : frame.cmd, frame.payload);
    first = false;
    // The deadline moves by a fixed period, not from the time of sending, so a late frame is
    // caught up and the rate does not drift.
    due += period;
    // Short sleeps let the destructor's join return without waiting out a whole frame period.
    while (running_ && std::chrono::steady_clock::now() < due) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

}  // namespace devsim

#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "command_connection.h"
#include "simulated_device.h"

namespace devsim {

// Whole frames on a relay session, 15 a second, as a device without a P2P path sends them: its
// arrival (1111) with the first key frame, then frames of codes 2 and 3 at the device's
// resolution, until destroyed or the session closes.
class RelayFrameFeed {
 public:
  RelayFrameFeed(std::weak_ptr<CommandConnection> session, std::shared_ptr<SimulatedDevice> device);
  ~RelayFrameFeed();
  RelayFrameFeed(const RelayFrameFeed&) = delete;
  RelayFrameFeed& operator=(const RelayFrameFeed&) = delete;

 private:
  void loop();

  const std::weak_ptr<CommandConnection> session_;
  const std::shared_ptr<SimulatedDevice> device_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

}  // namespace devsim

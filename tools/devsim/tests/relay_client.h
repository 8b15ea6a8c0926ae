#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "link/access_data.h"
#include "platform/testing/wait.h"
#include "simulated_device.h"

namespace devsim::testing {

// The app's relay link to one device, recording what arrives: state events in states(),
// messages with their payloads in messages().
class RelayClient {
 public:
  explicit RelayClient(const SimulatedDevice& device) {
    relay_.init(device.uid(), device.token(), [this](const devlink::LinkEvent& e) {
      std::lock_guard lock(mutex_);
      if (e.message) {
        messages_.push_back({e.code, {e.data.begin(), e.data.end()}});
      } else {
        states_.push_back(e.code);
      }
    });
    relay_.start();
  }
  ~RelayClient() { relay_.stop(); }

  devlink::AccessData& link() { return relay_; }
  std::vector<int> states() const {
    std::lock_guard lock(mutex_);
    return states_;
  }
  std::vector<DeviceMessage> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (const auto& m : messages()) out.push_back(m.cmd);
    return out;
  }
  bool waitForState(int code) const {
    return platform::testing::waitUntil([&] {
      for (int s : states())
        if (s == code) return true;
      return false;
    });
  }
  // Waits for a message of `cmd`; returns the first one (empty code 0 when none came).
  DeviceMessage waitFor(int cmd) const {
    DeviceMessage found;
    platform::testing::waitUntil([&] {
      for (const auto& m : messages())
        if (m.cmd == cmd) return found = m, true;
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> states_;
  std::vector<DeviceMessage> messages_;
  devlink::AccessData relay_;  // last: its workers report into the members above until joined
};

}  // namespace devsim::testing

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "device_model.h"

namespace devices {

// The device list's requests for each device (its token, whether it is a lock), a few at a time:
// a list of thousands handed to the request client at once waited there until the requests timed
// out, and their replies held the main thread. Devices whose rows are on screen go first. Main
// thread only.
class DeviceRequestQueue {
 public:
  static constexpr int kInFlight = 4;
  // Sends one request and calls `done` once, on the main thread, when it has ended however.
  using Job = std::function<void(std::function<void()> done)>;
  // A device's requests, made when its turn comes: a list of thousands holds none before that.
  using Jobs = std::function<std::vector<Job>(const DeviceModelPtr&)>;

  DeviceRequestQueue();
  ~DeviceRequestQueue();
  DeviceRequestQueue(const DeviceRequestQueue&) = delete;
  DeviceRequestQueue& operator=(const DeviceRequestQueue&) = delete;

  // Queues the devices in their order; one already waiting keeps its place and requests.
  void add(const std::vector<DeviceModelPtr>& models, Jobs jobs);
  // The device's waiting requests go before all others.
  void prefer(const DeviceModelPtr& model);
  // Drops the waiting requests of the devices `keep` refuses; those under way end on their own.
  void retain(const std::function<bool(const DeviceModelPtr&)>& keep);
  int inFlight() const;
  // Devices with requests still to send.
  size_t waiting() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace devices

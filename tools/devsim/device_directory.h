#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simulated_device.h"

namespace devsim {

// The simulated devices of the world by uid; the relay checks registrations against it.
class DeviceDirectory {
 public:
  // Adds a device, or gives the one already there with its token replaced.
  std::shared_ptr<SimulatedDevice> add(const std::string& uid, const std::string& token);
  std::shared_ptr<SimulatedDevice> find(const std::string& uid) const;
  std::vector<std::shared_ptr<SimulatedDevice>> all() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<SimulatedDevice>> devices_;
};

}  // namespace devsim

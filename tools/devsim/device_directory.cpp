/*
 * Maps uids to devices under one mutex and hands out shared pointers, which stay valid after the
 * lock is released.
 */
#include "device_directory.h"

namespace devsim {

std::shared_ptr<SimulatedDevice> DeviceDirectory::add(const std::string& uid,
                                                      const std::string& token) {
  std::lock_guard lock(mutex_);
  // A new uid gets a null entry here, filled below. A known one keeps its object, so earlier
  // holders share the replaced token.
  auto& device = devices_[uid];
  if (device) {
    device->setToken(token);
  } else {
    device = std::make_shared<SimulatedDevice>(uid, token);
  }
  return device;
}

std::shared_ptr<SimulatedDevice> DeviceDirectory::find(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(uid);
  return it == devices_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SimulatedDevice>> DeviceDirectory::all() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<SimulatedDevice>> out;
  for (const auto& [uid, device] : devices_) out.push_back(device);
  return out;
}

}  // namespace devsim

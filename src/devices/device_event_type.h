#pragma once

#include <cstdint>
#include <optional>

namespace devices {

// What a device reported: the "type" of the cloud's event records and of device-event pushes.
// An event record keeps a code outside these as it came (the list shows it with the general
// text), so the type holds any 64-bit value.
enum class DeviceEventType : int64_t {
  Ring = 0,  // someone rang the bell
  Motion = 1,
  Lingering = 2,
  Sound = 3,
  LowBattery = 4,
  DoorLock = 5,      // the lock's record in the event's "img", the push's "other"
  DoorLockInfo = 6,  // the lock's record in "info"
};

// The device event `code` names, if it names one.
inline std::optional<DeviceEventType> deviceEventType(int64_t code) {
  if (code < 0 || code > static_cast<int64_t>(DeviceEventType::DoorLockInfo)) return std::nullopt;
  return static_cast<DeviceEventType>(code);
}

}  // namespace devices

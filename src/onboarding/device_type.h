#pragma once

#include <cstdint>

namespace onboarding {

// The kind of a device, as the registry keeps it and the cloud and pushes send it.
enum DeviceType : uint64_t {
  DeviceTypeNone = 0,
  DeviceTypeDoorBell = 1,
  DeviceTypeLock = 2,
  DeviceTypeIPC = 3,
  DeviceTypeBleIPC = 4,
};

}  // namespace onboarding

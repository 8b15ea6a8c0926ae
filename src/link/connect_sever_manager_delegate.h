#pragma once

#include <cstdint>
#include <string>

namespace devlink {

// What the settings, lock-key and clip-download screens hear from a device. Every operation is
// optional; calls come on the relay worker thread (LAN events on "revRead", the UDP answer on
// "revUDPData"). Data pointers are valid only during the call.
class ConnectSeverManagerDelegate {
 public:
  virtual ~ConnectSeverManagerDelegate() = default;
  virtual void didRevH264Data(const uint8_t* /*data*/, int /*len*/) {}
  virtual void didRevAACData(const uint8_t* /*data*/, int /*len*/) {}
  virtual void didUnlockedWithType(bool /*unlocked*/) {}
  virtual void hadDisconnectToSeverWithErrorType(int /*type*/) {}
  virtual void hadDisconnectToLocalDevice() {}
  virtual void didConnectToSever() {}
  virtual void didConnectToDevice() {}
  virtual void didRevData(const uint8_t* /*data*/, int /*len*/, int /*type*/) {}
  virtual void udpConfigSuccessWithDevUID(const std::string& /*uid*/) {}
};

}  // namespace devlink

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace devsim {

// One device message as the device says it: a code and its payload.
struct DeviceMessage {
  int cmd = 0;
  std::vector<uint8_t> payload;
  bool operator==(const DeviceMessage&) const = default;
};

// A simulated device with its uid and access token, its state, and a handler per command it
// answers. Whatever carries its messages (relay, LAN link, P2P) asks it for the replies.
// Thread-safe: the services that reach it run on their own threads.
class SimulatedDevice {
 public:
  using CommandHandler =
      std::function<std::vector<DeviceMessage>(SimulatedDevice&, std::span<const uint8_t>)>;

  SimulatedDevice(std::string uid, std::string token);

  const std::string& uid() const { return uid_; }
  std::string token() const;
  void setToken(std::string token);

  // The replies to one command from the app; a command without a handler gets none.
  std::vector<DeviceMessage> handle(int cmd, std::span<const uint8_t> payload);
  // Adds or replaces the handler of one command.
  void setHandler(int cmd, CommandHandler handler);

  // What the device streams over the relay or the LAN link once asked: frames of codes 2, 3
  // and 4, the first of them a key frame; patternStream() unless set.
  std::vector<DeviceMessage> stream() const;
  void setStream(std::vector<DeviceMessage> frames);
  // Five short frames of recognisable bytes, so a test sees any cut or reorder.
  static std::vector<DeviceMessage> patternStream();

  int batteryLevel() const;
  void setBatteryLevel(int level);  // -1: charging
  // In low-power mode the battery reply is empty.
  void setLowPower(bool lowPower);
  int resolution() const;
  void setResolution(int resolution);
  bool unlockSucceeds() const;
  void setUnlockSucceeds(bool succeeds);
  int unlockCount() const;

 private:
  void installDefaultHandlers();

  const std::string uid_;
  mutable std::mutex mutex_;
  std::string token_;
  std::map<int, CommandHandler> handlers_;
  std::vector<DeviceMessage> stream_;
  int batteryLevel_ = 80;
  bool lowPower_ = false;
  int resolution_ = 1;
  bool unlockSucceeds_ = true;
  int unlockCount_ = 0;
};

}  // namespace devsim

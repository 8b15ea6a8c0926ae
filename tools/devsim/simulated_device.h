#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/recording_info.h"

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
  // Every command answered as at the start again.
  void resetHandlers();

  // What the device streams over the relay or the LAN link once asked: frames of codes 2, 3
  // and 4, the first of them a key frame; patternStream() unless set.
  std::vector<DeviceMessage> stream() const;
  void setStream(std::vector<DeviceMessage> frames);
  // Five short frames of recognisable bytes, so a test sees any cut or reorder.
  static std::vector<DeviceMessage> patternStream();

  // The recordings on the card, in the device's order (not always by time). Until set, three a
  // day, at 08:00, 08:15 and 09:30 UTC, a minute each.
  void setRecordings(std::optional<std::vector<devlink::FH61RecM_RECINFO_t>> recordings);
  // The card's recordings that overlap [startUs, endUs] (ending after its start, beginning at
  // or before its end), after the first `skip` of them, at most `most`, in the device's order.
  // The list reply (116) and the playback (118) both read the card through this.
  std::vector<devlink::FH61RecM_RECINFO_t> recordingsIn(uint64_t startUs, uint64_t endUs,
                                                        size_t most, size_t skip = 0) const;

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
  std::optional<std::vector<devlink::FH61RecM_RECINFO_t>> recordings_;
  int batteryLevel_ = 80;
  bool lowPower_ = false;
  int resolution_ = 1;
  bool unlockSucceeds_ = true;
  int unlockCount_ = 0;
};

}  // namespace devsim

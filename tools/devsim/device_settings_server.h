#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "job_timer.h"
#include "simulated_device.h"

namespace devsim {

class DeviceDirectory;

// The devices' settings as the settings commands read and write them, kept per uid: the alarm
// record (102/104), the record mode and duration (106/108/136), the firmware versions and the
// update (110/112) and the time zone (132). Thread-safe.
class DeviceSettingsServer {
 public:
  // The zone the cloud holds for a device: following the phone, and minutes east of UTC.
  struct Zone {
    bool synchro = true;
    int64_t minutes = 480;
  };
  using CloudZone = std::function<std::optional<Zone>(const std::string& uid)>;
  // A message the device sends on its own, after its first reply: to the app's session.
  using Send = std::function<void(const std::string& uid, int cmd, std::vector<uint8_t> payload)>;
  // Progress an update reports, one reply a step, before it ends with 100 or 255.
  static constexpr uint8_t kUpdateSteps[] = {0, 25, 50, 75, 99};

  // How the device answers the writes (105, 109, 137) and the time zone (133).
  enum class Result { Applied, NotApplied, MinusOne, Empty, Silent };
  // How a firmware update ends.
  enum class Update { Installs, Fails, Silent };

  struct State {
    std::vector<uint8_t> alarm;  // the 16 bytes last written
    int8_t mode = 3;
    int16_t duration = 30;
    bool modeOnly = false;  // 107 carries the mode byte alone
    std::string version = "V1.9 20261201";
    std::string newVersion = "V1.10 20261210";
    Result result = Result::Applied;
    Update update = Update::Installs;
    int updateStepMs = 1500;        // between two update replies; 0: all at once
    std::vector<uint8_t> timeZone;  // the last 132 payload
    Zone zone;                      // the device's clock, as the cloud held it at the last 132
    int shortReplies = 0;           // read replies (103, 107, 111) cut to this many bytes; 0: whole
    bool silentReads = false;
  };

  // Without `send` every update reply goes at once; without `cloudZone` the device keeps its
  // zone.
  DeviceSettingsServer(DeviceDirectory& directory, CloudZone cloudZone = {}, Send send = {});

  // Gives the device its settings and the handlers that serve them.
  void install(const std::string& uid);
  State state(const std::string& uid) const;
  void setState(const std::string& uid, const State& state);

  static std::vector<uint8_t> alarmBytes(int8_t motion, int8_t voice, int32_t start, int32_t end,
                                         int8_t delay);

 private:
  std::vector<DeviceMessage> handle(const std::string& uid, int cmd,
                                    std::span<const uint8_t> payload);
  std::vector<DeviceMessage> result(const State& s, int cmd) const;
  std::vector<DeviceMessage> update(const std::string& uid, State& s);

  DeviceDirectory& directory_;
  const CloudZone cloudZone_;
  const Send send_;
  mutable std::mutex mutex_;
  std::map<std::string, State> states_;
  // Last, so that it stops before what its jobs use goes.
  JobTimer timer_;
};

}  // namespace devsim

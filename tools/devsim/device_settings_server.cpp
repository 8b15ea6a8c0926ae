/*
 * Answers the settings commands of simulated devices from a state kept per uid. Installed handlers
 * lead to one dispatcher, which reads or changes the state under the mutex and returns the
 * replies, each numbered one above its request. The state also says how to misbehave: refuse, stay
 * silent or cut replies short. A spaced-out firmware update returns its first reply and leaves the
 * others to timer jobs, which send them on their own.
 */
#include "device_settings_server.h"

#include <algorithm>

#include "device_directory.h"
#include "wire/little_endian.h"

namespace devsim {

DeviceSettingsServer::DeviceSettingsServer(DeviceDirectory& directory, CloudZone cloudZone,
                                           Send send)
    : directory_(directory), cloudZone_(std::move(cloudZone)), send_(std::move(send)) {}

std::vector<uint8_t> DeviceSettingsServer::alarmBytes(int8_t motion, int8_t voice, int32_t start,
                                                      int32_t end, int8_t delay) {
  // Bytes 2, 3 and 13 to 15 stay zero. The defaults 2, 1, 480, 1200, 30 give 02 01 00 00, E0 01 00
  // 00, B0 04 00 00, 1E 00 00 00.
  std::vector<uint8_t> out(16, 0);
  out[0] = static_cast<uint8_t>(motion);
  out[1] = static_cast<uint8_t>(voice);
  devlink::putLittleEndian(&out[4], start);
  devlink::putLittleEndian(&out[8], end);
  out[12] = static_cast<uint8_t>(delay);
  return out;
}

void DeviceSettingsServer::install(const std::string& uid) {
  auto device = directory_.find(uid);
  if (!device) return;
  {
    std::lock_guard lock(mutex_);
    State& s = states_[uid];
    // Only an empty record gets the defaults, so installing again keeps what was written.
    if (s.alarm.empty()) s.alarm = alarmBytes(2, 1, 480, 1200, 30);
  }
  for (int cmd : {102, 104, 106, 108, 110, 112, 132, 136}) {
    // The handlers keep a plain pointer to this server, so it must outlive their use.
    device->setHandler(cmd, [this, uid, cmd](SimulatedDevice&, std::span<const uint8_t> payload) {
      return handle(uid, cmd, payload);
    });
  }
}

DeviceSettingsServer::State DeviceSettingsServer::state(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(uid);
  return it == states_.end() ? State{} : it->second;
}

void DeviceSettingsServer::setState(const std::string& uid, const State& state) {
  std::lock_guard lock(mutex_);
  states_[uid] = state;
}

std::vector<DeviceMessage> DeviceSettingsServer::result(const State& s, int cmd) const {
  switch (s.result) {
    case Result::Applied:
      return {{cmd + 1, {1}}};
    case Result::NotApplied:
      return {{cmd + 1, {0}}};
    case Result::MinusOne:
      return {{cmd + 1, {0xFF}}};
    case Result::Empty:
      return {{cmd + 1, {}}};
    case Result::Silent:
      return {};
  }
  return {};
}

// The update runs on the device for a while: a reply per step, the last one 100 or 255. Spaced
// out, each goes when its step is done, so the app shows the update under way.
std::vector<DeviceMessage> DeviceSettingsServer::update(const std::string& uid, State& s) {
  // The caller holds the mutex, which guards the state passed in.
  if (s.update == Update::Silent) return {};
  const bool installs = s.update == Update::Installs;
  const uint8_t end = installs ? 100 : 255;
  if (s.updateStepMs <= 0 || !send_) {
    std::vector<DeviceMessage> out;
    for (uint8_t step : kUpdateSteps) out.push_back({113, {step}});
    out.push_back({113, {end}});
    if (installs) s.version = s.newVersion;
    return out;
  }
  // With 1500 ms a step, 0 is returned at once, 25, 50, 75 and 99 follow at 1500, 3000, 4500 and
  // 6000, and the end at 7500.
  const int stepMs = s.updateStepMs;
  int at = 0;
  for (size_t i = 1; i < std::size(kUpdateSteps); ++i) {
    at += stepMs;
    timer_.later(at, [this, uid, step = kUpdateSteps[i]] { send_(uid, 113, {step}); });
  }
  timer_.later(at + stepMs, [this, uid, installs, end] {
    if (installs) {
      // The job runs after the handler has returned, so it locks for itself and looks the state up
      // again. The lock is gone before send_ is called.
      std::lock_guard lock(mutex_);
      State& done = states_[uid];
      done.version = done.newVersion;
    }
    send_(uid, 113, {end});
  });
  return {{113, {kUpdateSteps[0]}}};
}

std::vector<DeviceMessage> DeviceSettingsServer::handle(const std::string& uid, int cmd,
                                                        std::span<const uint8_t> payload) {
  // The device takes the zone the app just stored in the cloud; 132 itself names none.
  const std::optional<Zone> cloudZone = cmd == 132 && cloudZone_ ? cloudZone_(uid) : std::nullopt;
  std::lock_guard lock(mutex_);
  State& s = states_[uid];
  auto cut = [&](std::vector<uint8_t> bytes) {
    // Only ever shortens: a limit of 5 leaves 5 of the alarm's 16 bytes, while 0 leaves the reply
    // whole.
    if (s.shortReplies > 0 && bytes.size() > size_t(s.shortReplies)) bytes.resize(s.shortReplies);
    return bytes;
  };
  switch (cmd) {
    case 102:
      if (s.silentReads) return {};
      return {{103, cut(s.alarm)}};
    case 104:
      if (s.result == Result::Applied && payload.size() >= 16)
        s.alarm.assign(payload.begin(), payload.begin() + 16);
      return result(s, cmd);
    case 106: {
      if (s.silentReads) return {};
      if (s.modeOnly) return {{107, {static_cast<uint8_t>(s.mode)}}};
      std::vector<uint8_t> bytes(4, 0);
      // Mode in byte 0, duration in bytes 2 and 3: mode 3 and duration 30 give 03 00 1E 00.
      // Command 136 reads the same layout.
      bytes[0] = static_cast<uint8_t>(s.mode);
      devlink::putLittleEndian(&bytes[2], s.duration);
      return {{107, cut(bytes)}};
    }
    case 108:
      if (s.result == Result::Applied && !payload.empty()) s.mode = int8_t(payload[0]);
      return result(s, cmd);
    case 136:
      if (s.result == Result::Applied && payload.size() >= 4) {
        s.mode = int8_t(payload[0]);
        s.duration = devlink::getLittleEndian<int16_t>(payload.data() + 2);
      }
      return result(s, cmd);
    case 110: {
      if (s.silentReads) return {};
      // Two zero-filled fields of 32 bytes, the current version and then the new one; longer
      // strings are cut.
      std::vector<uint8_t> bytes(64, 0);
      std::copy_n(s.version.begin(), std::min<size_t>(32, s.version.size()), bytes.begin());
      std::copy_n(s.newVersion.begin(), std::min<size_t>(32, s.newVersion.size()),
                  bytes.begin() + 32);
      return {{111, cut(bytes)}};
    }
    case 112:
      return update(uid, s);
    case 132:  // its reply carries nothing: arriving is the answer
      // The payload is kept even when the device stays silent, but the zone changes only if it
      // answers.
      s.timeZone.assign(payload.begin(), payload.end());
      if (s.result == Result::Silent) return {};
      if (cloudZone) s.zone = *cloudZone;
      return {{133, {}}};
    default:
      return {};
  }
}

}  // namespace devsim

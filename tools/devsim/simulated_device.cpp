/*
 * Holds the state of a pretend device and turns each incoming command into reply messages through
 * a table of handlers keyed by command code. handle() copies the handler out under the mutex and
 * runs it unlocked, so a handler can lock the device itself or go through its public methods, but
 * must not do both at once. Recordings come from a list set by the caller or, without one, are
 * computed on demand from the requested time span.
 */
#include "simulated_device.h"

#include <algorithm>
#include <cstdint>

#include "link/recording_info.h"
#include "wire/command.h"

namespace devsim {

namespace {

// Recognisable, position-dependent bytes, so a test sees any cut or reorder.
std::vector<uint8_t> pattern(std::size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  // The cast keeps the low byte: seed 1 gives 1, 8, 15, and at index 37 the sum 260 becomes 4. As
  // 7 is odd, the sequence repeats only after 256 bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// Walks from the last byte to the first, so the bytes 0x10 0x27 give 0x2710, which is 10000. No
// bytes give 0; more than eight would push the highest ones out.
uint64_t readLe(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i > 0; --i) value = value << 8 | bytes[i - 1];
  return value;
}

// Times are in microseconds, so a day is 86400 of these.
constexpr uint64_t kSecond = 1'000'000;
constexpr uint64_t kDay = 86400 * kSecond;
constexpr uint64_t kListMost = 1000;

// The two ends differ: for a request from 100 to 200, a record of 40 to 100 is out and one of 200
// to 260 is in.
bool overlaps(const devlink::FH61RecM_RECINFO_t& record, uint64_t startUs, uint64_t endUs) {
  return record.endTime > startUs && record.beginTime <= endUs;
}

// The card of a device nobody filled: three recordings a day, a minute each. Made as far as
// asked only, so a span of centuries costs no more than a day. Its last day is the last whose
// recordings end before the clock wraps.
std::vector<devlink::FH61RecM_RECINFO_t> dailyRecordings(uint64_t startUs, uint64_t endUs,
                                                         size_t skip, size_t most) {
  const uint64_t offsets[] = {8 * 3600 * kSecond, (8 * 3600 + 15 * 60) * kSecond,
                              (9 * 3600 + 30 * 60) * kSecond};
  // A whole day is left above this midnight, so neither the offsets nor the loop's final step can
  // overflow. Without the cap, a request ending near the maximum would wrap the day back to 0 and
  // keep looping.
  constexpr uint64_t kLastDay = (UINT64_MAX - kDay) / kDay * kDay;
  const uint64_t lastDay = std::min(endUs, kLastDay);
  std::vector<devlink::FH61RecM_RECINFO_t> out;
  // Begins at the midnight before the start, as a recording may already be running: a request from
  // 08:00:30 still gets the one from 08:00 to 08:01.
  for (uint64_t day = startUs / kDay * kDay; day <= lastDay && out.size() < most; day += kDay) {
    for (uint64_t offset : offsets) {
      const devlink::FH61RecM_RECINFO_t record{day + offset, day + offset + 60 * kSecond, 1'500'000,
                                               0};
      // Overlap is tested before skipping, so skip counts matching records only. Over one full
      // day, skip 1 and most 2 give 08:15 and 09:30.
      if (!overlaps(record, startUs, endUs) || out.size() == most) continue;
      if (skip > 0) {
        --skip;
      } else {
        out.push_back(record);
      }
    }
  }
  return out;
}

}  // namespace

SimulatedDevice::SimulatedDevice(std::string uid, std::string token)
    : uid_(std::move(uid)), token_(std::move(token)), stream_(patternStream()) {
  // Runs without the lock, as no other thread can know the object yet.
  installDefaultHandlers();
}

std::vector<DeviceMessage> SimulatedDevice::patternStream() {
  // Each frame has its own seed, so even the two audio frames of equal length differ at every
  // byte.
  return {{devlink::CommandCodeRelayH264KeyFrame, pattern(4000, 1)},
          {devlink::CommandCodeRelayH264Frame, pattern(1200, 2)},
          {devlink::CommandCodeRelayAACFrame, pattern(300, 3)},
          {devlink::CommandCodeRelayH264Frame, pattern(900, 4)},
          {devlink::CommandCodeRelayAACFrame, pattern(300, 5)}};
}

std::string SimulatedDevice::token() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void SimulatedDevice::setToken(std::string token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

std::vector<DeviceMessage> SimulatedDevice::handle(int cmd, std::span<const uint8_t> payload) {
  CommandHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(cmd);
    if (it == handlers_.end()) return {};
    // Copied so that the call below can run without the lock. The default handlers lock the same
    // mutex, which would deadlock if it were still held, and the copy stays usable if another
    // thread replaces the entry meanwhile.
    handler = it->second;
  }
  return handler(*this, payload);
}

void SimulatedDevice::setHandler(int cmd, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[cmd] = std::move(handler);
}

void SimulatedDevice::resetHandlers() {
  std::lock_guard lock(mutex_);
  // Drops handlers added for other commands too; battery, recordings and the remaining state stay
  // as they are.
  handlers_.clear();
  installDefaultHandlers();
}

std::vector<DeviceMessage> SimulatedDevice::stream() const {
  std::lock_guard lock(mutex_);
  return stream_;
}

void SimulatedDevice::setStream(std::vector<DeviceMessage> frames) {
  std::lock_guard lock(mutex_);
  stream_ = std::move(frames);
}

void SimulatedDevice::setRecordings(
    std::optional<std::vector<devlink::FH61RecM_RECINFO_t>> recordings) {
  std::lock_guard lock(mutex_);
  // An empty optional returns to the daily recordings, whereas an empty list means a card with
  // nothing on it.
  recordings_ = std::move(recordings);
}

std::vector<devlink::FH61RecM_RECINFO_t> SimulatedDevice::recordingsIn(uint64_t startUs,
                                                                       uint64_t endUs, size_t most,
                                                                       size_t skip) const {
  std::lock_guard lock(mutex_);
  if (!recordings_) return dailyRecordings(startUs, endUs, skip, most);
  std::vector<devlink::FH61RecM_RECINFO_t> out;
  for (const auto& record : *recordings_) {
    // Only a full result ends the scan early. A record past the end of the span cannot, since the
    // list need not be in time order.
    if (out.size() == most) break;
    if (!overlaps(record, startUs, endUs)) continue;
    if (skip > 0) {
      --skip;
    } else {
      out.push_back(record);
    }
  }
  return out;
}

int SimulatedDevice::batteryLevel() const {
  std::lock_guard lock(mutex_);
  return batteryLevel_;
}

void SimulatedDevice::setBatteryLevel(int level) {
  std::lock_guard lock(mutex_);
  batteryLevel_ = level;
}

void SimulatedDevice::setLowPower(bool lowPower) {
  std::lock_guard lock(mutex_);
  lowPower_ = lowPower;
}

int SimulatedDevice::resolution() const {
  std::lock_guard lock(mutex_);
  return resolution_;
}

void SimulatedDevice::setResolution(int resolution) {
  std::lock_guard lock(mutex_);
  resolution_ = resolution;
}

bool SimulatedDevice::unlockSucceeds() const {
  std::lock_guard lock(mutex_);
  return unlockSucceeds_;
}

void SimulatedDevice::setUnlockSucceeds(bool succeeds) {
  std::lock_guard lock(mutex_);
  unlockSucceeds_ = succeeds;
}

int SimulatedDevice::unlockCount() const {
  std::lock_guard lock(mutex_);
  return unlockCount_;
}

// Writes the table without locking: the caller holds the mutex or is the constructor. The handlers
// get the device as an argument and capture nothing.
void SimulatedDevice::installDefaultHandlers() {
  handlers_[devlink::CommandCodeUnlock] = [](SimulatedDevice& d, std::span<const uint8_t>) {
    std::lock_guard lock(d.mutex_);
    // Counts attempts, so an unlock set to fail raises the number as well.
    ++d.unlockCount_;
    return std::vector<DeviceMessage>{
        {devlink::CommandCodeUnlockReply, {static_cast<uint8_t>(d.unlockSucceeds_ ? 1 : 0)}}};
  };
  handlers_[devlink::CommandCodeGetBattery] = [](SimulatedDevice& d, std::span<const uint8_t>) {
    std::lock_guard lock(d.mutex_);
    DeviceMessage reply{devlink::CommandCodeGetBatteryReply, {}};
    // The level goes out as one byte, so -1 is sent as 255.
    if (!d.lowPower_) reply.payload.push_back(static_cast<uint8_t>(d.batteryLevel_));
    return std::vector<DeviceMessage>{reply};
  };
  handlers_[devlink::CommandCodeSetTimeZone] = [](SimulatedDevice&, std::span<const uint8_t>) {
    return std::vector<DeviceMessage>{{devlink::CommandCodeSetTimeZoneReply, {}}};
  };
  // A list request: start, end, most wanted (24 bytes). The card answers with a bounded list
  // whatever the most asked, as the app asks for 50.
  handlers_[devlink::CommandCodeGetPlaybackList] = [](SimulatedDevice& d,
                                                      std::span<const uint8_t> p) {
    std::vector<uint8_t> out;
    // Checked before the fields are cut out, because subspan past the end is undefined. A request
    // that is too short still gets a reply, with an empty list.
    if (p.size() >= devlink::PlaybackVideoListRequest::kSize) {
      // No lock here, as recordingsIn() takes it. The wanted count is capped: 50 stays 50, 5000
      // becomes 1000.
      for (const auto& record : d.recordingsIn(readLe(p.subspan(0, 8)), readLe(p.subspan(8, 8)),
                                               std::min(readLe(p.subspan(16, 4)), kListMost))) {
        const auto bytes = record.encode();
        out.insert(out.end(), bytes.begin(), bytes.end());
      }
    }
    return std::vector<DeviceMessage>{{devlink::CommandCodeGetPlaybackListReply, out}};
  };
  handlers_[devlink::CommandCodeStartPlayback] = [](SimulatedDevice&, std::span<const uint8_t>) {
    return std::vector<DeviceMessage>{{devlink::CommandCodeStartPlaybackReply, {}}};
  };
  handlers_[devlink::CommandCodeStopPlayback] = [](SimulatedDevice&, std::span<const uint8_t>) {
    return std::vector<DeviceMessage>{{devlink::CommandCodeStopPlaybackReply, {0}}};
  };
  handlers_[devlink::CommandCodeSetResolution] = [](SimulatedDevice& d,
                                                    std::span<const uint8_t> p) {
    // Other values, or an empty payload, leave the resolution unchanged, yet the reply is the
    // same. setResolution() does the locking, so this handler must not.
    if (!p.empty() && (p[0] == 1 || p[0] == 2)) d.setResolution(p[0]);
    return std::vector<DeviceMessage>{{devlink::CommandCodeSetResolutionReply, {}}};
  };
  handlers_[devlink::CommandCodeGetResolution] = [](SimulatedDevice& d, std::span<const uint8_t>) {
    return std::vector<DeviceMessage>{
        {devlink::CommandCodeGetResolutionReply, {static_cast<uint8_t>(d.resolution())}}};
  };
}

}  // namespace devsim

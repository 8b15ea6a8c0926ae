/*
 * Plays a door lock's end of a framed byte protocol. A message enters at answer(), which checks
 * header, length and checksum, lets answerTo() read or change the user table, and gives the result
 * to reply(), which frames it, applies the test switches and returns it or leaves it to the timer.
 * Changes made at the lock itself leave as JSON pushes through pushEvent(). One non-recursive
 * mutex guards users, power and switches, so it is released before reply() locks it again and
 * before the push callback runs.
 */
#include "lock_key_store.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_events.h"

namespace devsim {
namespace {

constexpr uint16_t kMaxUser = 152;
constexpr uint8_t kInstruction = 1;
constexpr uint8_t kAnswer = 7;

// Big-endian; the caller must have checked that at + 1 lies inside the span.
uint16_t u16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

uint8_t hi(uint16_t v) { return uint8_t(v >> 8); }
uint8_t lo(uint16_t v) { return uint8_t(v); }

// Adds the type, both length bytes and the data, modulo 65536; the header bytes before the type do
// not count. An answer of type 7 with data C0 00 has length 4 and sums to 0xCB.
uint16_t sum(uint8_t type, uint16_t len, std::span<const uint8_t> data) {
  uint16_t s = uint16_t(type + hi(len) + lo(len));
  for (uint8_t b : data) s = uint16_t(s + b);
  return s;
}

}  // namespace

LockKeyStore::LockKeyStore(std::string uid, Push push, Send send)
    : uid_(std::move(uid)), push_(std::move(push)), send_(std::move(send)) {}

LockKeyStore::~LockKeyStore() = default;

std::vector<uint8_t> LockKeyStore::frame(uint8_t type, const std::vector<uint8_t>& data) {
  // The length counts the data and the two checksum bytes after it.
  const auto len = uint16_t(data.size() + 2);
  std::vector<uint8_t> out{0xEE, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, type, hi(len), lo(len)};
  out.insert(out.end(), data.begin(), data.end());
  const uint16_t s = sum(type, len, data);
  out.push_back(hi(s));
  out.push_back(lo(s));
  return out;
}

void LockKeyStore::seed() {
  std::lock_guard lock(mutex_);
  users_ = {{1, {0x01, {1, 1, 1, 1, 1, 1}}},
            {3, {0x02, {2, 4, 6, 8, 0, 2}}},
            {16, {0x80, {9, 8, 7, 6, 5, 4}}}};
  power_ = 0xD0;
}

void LockKeyStore::install(SimulatedDevice& device) {
  device.setHandler(
      124, [this](SimulatedDevice&, std::span<const uint8_t> payload) { return answer(payload); });
}

std::map<uint16_t, LockKeyStore::User> LockKeyStore::users() const {
  std::lock_guard lock(mutex_);
  return users_;
}

void LockKeyStore::setPower(uint8_t power) {
  std::lock_guard lock(mutex_);
  power_ = power;
}

void LockKeyStore::setSwitches(LockKeySwitches switches) {
  std::lock_guard lock(mutex_);
  switches_ = std::move(switches);
}

void LockKeyStore::clear() {
  std::lock_guard lock(mutex_);
  users_.clear();
}

// The caller holds mutex_. Since IDs start at 1, 0 can mean that the table is full.
uint16_t LockKeyStore::lowestFreeLocked() const {
  for (uint16_t id = 1; id <= kMaxUser; ++id) {
    if (!users_.count(id)) return id;
  }
  return 0;
}

bool LockKeyStore::addUser(uint16_t id, uint8_t keyType) {
  {
    std::lock_guard lock(mutex_);
    if (id == 0 || id > kMaxUser || users_.count(id)) return false;
    users_[id] = User{keyType, {}};
  }
  pushEvent("12", keyType & 0x02 ? 1 : 0, id);
  return true;
}

bool LockKeyStore::removeUser(uint16_t id) {
  {
    std::lock_guard lock(mutex_);
    if (!users_.erase(id)) return false;
  }
  pushEvent("13", 0, id);
  return true;
}

uint16_t LockKeyStore::enrol() {
  uint16_t id = 0;
  {
    std::lock_guard lock(mutex_);
    // The ID is found and taken under one lock, so two enrolments cannot get the same one.
    id = lowestFreeLocked();
    if (id) users_[id] = User{0x01, {}};
  }
  if (id) pushEvent("12", 0, id);
  return id;
}

void LockKeyStore::pushEvent(const char* eventType, int kind, uint16_t id) {
  if (!push_) return;
  const QJsonObject payload{{"type", 5},
                            {"uid", QString::fromStdString(uid_)},
                            {"other", QString::fromStdString(CloudEvents::lockRecord(
                                          eventType, "0" + std::to_string(kind), id))}};
  push_(QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString());
}

std::vector<DeviceMessage> LockKeyStore::reply(std::vector<uint8_t> data) {
  LockKeySwitches s;
  {
    std::lock_guard lock(mutex_);
    s = switches_;
  }
  auto bytes = frame(s.asInstruction ? kInstruction : kAnswer, data);
  // Flipping bits of the last byte is sure to spoil the sum. A false packageLen goes in after
  // framing, so the checksum still belongs to the true length.
  if (s.badChecksums) bytes.back() ^= 0x5A;
  if (s.packageLen) {
    bytes[7] = hi(*s.packageLen);
    bytes[8] = lo(*s.packageLen);
  }
  std::vector<DeviceMessage> out{{125, bytes}};
  if (s.doubled) out.push_back({125, bytes});
  if (s.slowMs > 0 && send_) {
    for (auto& message : out) {
      // Each job owns its payload, as it runs after this call has returned; the empty result below
      // keeps the answer from also going out at once.
      timer_.later(s.slowMs, [this, payload = std::move(message.payload)] { send_(payload); });
    }
    return {};
  }
  return out;
}

std::vector<DeviceMessage> LockKeyStore::answer(std::span<const uint8_t> payload) {
  // Twelve bytes are the shortest message: nine of header, one of data and two of checksum.
  if (payload.size() < 12 || payload[0] != 0xEE || payload[1] != 0x01 ||
      payload[6] != kInstruction) {
    return {};
  }
  const uint16_t len = u16(payload, 7);
  // A length of at least 3 makes data[0] exist. Bytes past the stated length are ignored.
  if (len < 3 || payload.size() < size_t(len) + 9) return {};
  const auto data = payload.subspan(9, len - 2u);
  const uint8_t code = data[0];
  {
    std::lock_guard lock(mutex_);
    if (switches_.silentCodes.count(code)) return {};
  }
  if (sum(kInstruction, len, data) != u16(payload, 9 + data.size())) {
    if (code == 0xC0 || code == 0xCD) return reply({code, 0xF1});
    return {};
  }
  const std::vector<uint8_t> copy(data.begin(), data.end());
  auto answerData = answerTo(copy);
  if (answerData.empty()) return {};
  // Every non-empty answer from answerTo() has at least two bytes. For CD this one is the new
  // user's ID or a code from 0xF0 up, which the range check below keeps from being pushed.
  const uint8_t result = answerData[1];
  auto out = reply(std::move(answerData));
  bool pushAdd = false;
  int enrolAfterMs = -1;
  {
    std::lock_guard lock(mutex_);
    pushAdd = switches_.pushAfterPasswordAdd;
    enrolAfterMs = switches_.enrolAfterMs;
  }
  if (code == 0xCD && pushAdd && result >= 1 && result <= 150) pushEvent("12", 1, result);
  // The lock waits for the finger or card; the new user is pushed when it is there.
  if (code == 0xC0 && result == 0x00 && enrolAfterMs >= 0)
    timer_.later(enrolAfterMs, [this] { enrol(); });
  return out;
}

std::vector<uint8_t> LockKeyStore::answerTo(const std::vector<uint8_t>& d) {
  std::lock_guard lock(mutex_);
  switch (d[0]) {
    case 0xD1: {
      if (d.size() != 6) return {};
      const auto count = uint16_t(int(users_.size()) + switches_.userNumOffset);
      std::vector<uint8_t> out{0xD1, hi(count), lo(count)};
      out.resize(22);
      // One bit for each ID, lowest bit first, from byte 3: user 1 is bit 0 of byte 3, user 16 bit
      // 7 of byte 4. The 19 bytes hold exactly the 152 IDs.
      for (const auto& [id, user] : users_) out[3 + (id - 1) / 8] |= uint8_t(1 << ((id - 1) % 8));
      return out;
    }
    case 0xCF: {
      if (d.size() != 6) return {};
      const uint16_t id = u16(d, 1);
      const auto it = users_.find(id);
      if (it == users_.end() || id == switches_.lostUserInfo) return {};
      std::vector<uint8_t> out{0xCF, 0x00, 0x00, hi(id), lo(id), it->second.keyType};
      out.insert(out.end(), it->second.digits.begin(), it->second.digits.end());
      return out;
    }
    case 0xD0:
      if (d.size() != 5) return {};
      return {0xD0, 0x07, 0xEA, 12, 13, 1, 30, 0, power_};
    case 0xC0: {
      if (d.size() != 5) return {};
      if (d[2] < 1 || d[2] > 3) return {0xC0, 0xF0};
      // This only checks for room; the user is made later by enrol(), which looks for a free ID
      // again.
      if (!lowestFreeLocked()) return {0xC0, 0xF3};
      // Enrolment goes on at the lock.
      if (switches_.longResults) return {0xC0, 0x00, 0, 0, 0, 0};
      return {0xC0, 0x00};
    }
    case 0xCD: {
      if (d.size() != 9) return {};
      if (d[2] < 1 || d[2] > 3) return {0xCD, 0xF0};
      std::array<uint8_t, 6> digits{};
      for (size_t i = 0; i < 6; ++i) {
        if (d[3 + i] > 9) return {0xCD, 0xF0};
        digits[i] = d[3 + i];
      }
      for (const auto& [id, user] : users_) {
        // Only password users are compared, so the zero digits of a fingerprint user do not clash
        // with the password 000000.
        if (user.digits == digits && user.keyType & 0x02) return {0xCD, 0xF2};
      }
      const uint16_t id = lowestFreeLocked();
      if (!id) return {0xCD, 0xF3};
      users_[id] = User{0x02, digits};
      return {0xCD, lo(id)};
    }
    case 0xC1: {
      if (d.size() != 5) return {};
      const uint16_t id = u16(d, 1);
      if (id == 0 || id > kMaxUser) return {0xC1, 0xF0};
      const auto result = uint8_t(users_.erase(id) ? 0x00 : 0x01);
      if (switches_.longResults) return {0xC1, result, 0, 0, 0, 0};
      return {0xC1, result};
    }
    default:
      return {};
  }
}

}  // namespace devsim

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "job_timer.h"
#include "simulated_device.h"

namespace devsim {

// How the lock misbehaves; switches for tests.
struct LockKeySwitches {
  std::set<uint8_t> silentCodes = {};       // instructions the lock does not answer
  int userNumOffset = 0;                    // added to the count in the list answer
  bool badChecksums = false;                // answers with a wrong checksum
  bool doubled = false;                     // every answer sent twice
  bool pushAfterPasswordAdd = false;        // the lock also pushes the user a password add made
  uint16_t lostUserInfo = 0;                // this user's details are never answered
  bool longResults = false;                 // C0 and C1 answers in their long form (packageLen 8)
  bool asInstruction = false;               // answers framed as type 1, the app's own
  std::optional<uint16_t> packageLen = {};  // written into every answer in place of the true one
  int slowMs = 0;                           // every answer this much later, by the relay
  int enrolAfterMs = 3000;                  // an accepted C0 enrols at the lock then; < 0 never
};

// The key users of a door lock behind its device, answering lock messages (124) with the
// lock's own (125). Users 1 to 152, each with its key kinds and six digits. Safe from any
// thread.
class LockKeyStore {
 public:
  struct User {
    uint8_t keyType = 0;
    std::array<uint8_t, 6> digits{};
  };
  // The demo user's lock, which the world gives a key store.
  static constexpr const char* kSeededLock = "PLLOCK00000000000001";
  // Key pushes go through `push`: a remote push's JSON text to the lock's owner.
  using Push = std::function<void(const std::string& payloadJson)>;
  // Later answers (slow ones) go out through `send`: a 125 payload to the app's session.
  using Send = std::function<void(std::vector<uint8_t> payload)>;

  LockKeyStore(std::string uid, Push push, Send send = {});
  ~LockKeyStore();

  // Seeds users 1 (fingerprint), 3 (password) and 16 (0x80) and the power byte 0xD0.
  void seed();
  // Answers 124 on `device`.
  void install(SimulatedDevice& device);

  std::map<uint16_t, User> users() const;
  void setPower(uint8_t power);
  void setSwitches(LockKeySwitches switches);
  void clear();

  // The lock's side: a user added or removed at the lock, pushed to the owner. False when the
  // ID is taken or out of range (add) or absent (remove).
  bool addUser(uint16_t id, uint8_t keyType);
  bool removeUser(uint16_t id);
  // Enrolment finished at the lock: the lowest free ID, a fingerprint; 0 when full.
  uint16_t enrol();

  // The lock's frame: EE 01 FF FF FF FF, type, length, data, checksum.
  static std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t>& data);

 private:
  std::vector<DeviceMessage> answer(std::span<const uint8_t> payload);
  std::vector<uint8_t> answerTo(const std::vector<uint8_t>& data);
  uint16_t lowestFreeLocked() const;
  void pushEvent(const char* eventType, int kind, uint16_t id);
  std::vector<DeviceMessage> reply(std::vector<uint8_t> data);

  const std::string uid_;
  const Push push_;
  const Send send_;
  mutable std::mutex mutex_;
  std::map<uint16_t, User> users_;
  uint8_t power_ = 0xD0;
  LockKeySwitches switches_;
  // Last, so that it stops before what its jobs use goes.
  JobTimer timer_;
};

}  // namespace devsim

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace lock_keys {

// The lock's messages ride inside device command 124 and its reply 125.
constexpr int CommandCodeLockPackage = 124;
constexpr int CommandCodeLockPackageReply = 125;

enum LockPackageType : uint8_t {
  LockPackageTypeInstruction = 1,
  LockPackageTypeAnswer = 7,
};

enum LockInstructionCode : uint8_t {
  LockInstructionAddUser = 0xC0,
  LockInstructionDeleteUser = 0xC1,
  LockInstructionAddUserWithPwd = 0xCD,
  LockInstructionGetUserInfo = 0xCF,
  LockInstructionGetTimeAndPower = 0xD0,
  LockInstructionGetKeysList = 0xD1,
};

enum LockAnswerCode : uint8_t {
  LockAnswerDeleted = 0x00,
  LockAnswerDeleteFailed = 0x01,
  LockAnswerParamError = 0xF0,
  LockAnswerChecksumError = 0xF1,
  LockAnswerIdInUse = 0xF2,
  LockAnswerGroupFull = 0xF3,
  LockAnswerIdOutOfRange = 0xF4,
};

// The highest user ID the 19-byte user bitmap can name.
constexpr uint16_t LockMaxUserID = 152;

// The frame around n data bytes: EE 01, FF FF FF FF, type, n + 2 (u16 BE), data, checksum (u16
// BE) = type + both length bytes + every data byte, wrapping at 65536.
QByteArray lockPackage(uint8_t packageType, std::span<const uint8_t> data);

// The instructions, each a whole frame of type 1.
QByteArray getKeysList();
QByteArray getkeyUserRegisterWithUserID(uint16_t userID);
QByteArray getSystemTimeAndPowerInfo();
QByteArray addUserWithAuth(uint16_t authority);
// Exactly six hex digits, each sent as its value; any other text is refused (no frame).
std::optional<QByteArray> addUserWithAuthAndPwdString(uint16_t authority, const QString& pwd);
QByteArray deleteUserWithUserID(uint16_t userID);
QByteArray addKeyUserWithUserID(uint16_t userID);
QByteArray answerWithInstructionCode(uint8_t instruction, uint8_t answer);

struct KeysListAnswer {
  uint16_t userNum = 0;
  // Only a full-length answer carries the bitmap; the IDs ascending.
  std::optional<std::vector<uint16_t>> userIDs;
};

struct UserInfoAnswer {
  uint16_t userID = 0;
  uint8_t keyType = 0;
  uint64_t keyPwd = 0;  // the six bytes in bits 63..16
};

struct TimeAndPowerAnswer {
  QDateTime lockTime;  // as the lock sent it; only logged
  int level = 0;       // percent, the power byte's low seven bits
};

// The answers to C0, C1 and CD: one byte, an answer code or (CD) the new user's ID.
struct ResultAnswer {
  uint8_t instruction = 0;
  uint8_t answer = 0;
};

// Why a reply gives nothing to act on.
enum class LockDrop {
  NotLockReply,  // another command code
  Empty,         // no payload
  ShortHeader,   // fewer than the nine header bytes
  ZeroLength,    // packageLen 0
  LengthUnderThree,
  PastEnd,    // packageLen claims more than the payload holds
  NotAnswer,  // packageType other than 7
  UnknownCode,
  WrongLength,  // a known code at a length that is not acted on
  NoAction,     // the long answer to C0 or C1: read, nothing to do
};

using LockReading =
    std::variant<LockDrop, KeysListAnswer, UserInfoAnswer, TimeAndPowerAnswer, ResultAnswer>;

// Reads a reply's payload only within its bytes. The checksum is not enforced (a mismatch is
// logged), as the lock's own frames have always been taken that way.
LockReading readLockAnswer(int commandCode, std::span<const uint8_t> payload);

// For the debug log: the code and the length, never the data (CD and CF carry door passwords).
std::string describeLockFrame(std::span<const uint8_t> frame);

}  // namespace lock_keys

/*
 * Turns requests to the lock into framed byte strings and reads its replies back into typed
 * answers. The builders all end in lockPackage, which adds the header, length and checksum.
 * readLockAnswer goes the other way: it checks the frame from the outside in, picks a reader by
 * the first data byte, and returns either an answer or a LockDrop with the reason there is none.
 * Nothing here keeps state between calls.
 */
#include "lock_package.h"

#include <QDate>
#include <QTime>
#include <array>
#include <cstdio>

#include "platform/dlog.h"

namespace lock_keys {
namespace {

constexpr int HeaderBytes = 9;

// Does no bounds check: the caller must already know that at + 1 lies inside bytes.
uint16_t u16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Array elements a builder leaves out are zero and are still sent, so the array's size, not the
// values listed, sets the message length.
template <size_t N>
QByteArray instruction(const std::array<uint8_t, N>& data) {
  return lockPackage(LockPackageTypeInstruction, data);
}

// Takes ASCII characters only, so digits of other scripts give -1 like any other sign.
int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

}  // namespace

QByteArray lockPackage(uint8_t packageType, std::span<const uint8_t> data) {
  // The length counts the two checksum bytes but not the header. Deleting user 5 has the data C1
  // 00 05 00 00, so the length is 7, the checksum 01 + 00 + 07 + C1 + 05 = 00CE, and the frame 16
  // bytes.
  const auto packageLen = static_cast<uint16_t>(data.size() + 2);
  uint16_t checkSum = static_cast<uint16_t>(packageType + hi(packageLen) + lo(packageLen));
  for (uint8_t b : data) checkSum = static_cast<uint16_t>(checkSum + b);
  QByteArray frame;
  frame.reserve(qsizetype(data.size() + 11));
  frame.append("\xEE\x01\xFF\xFF\xFF\xFF", 6);
  frame.append(char(packageType));
  frame.append(char(hi(packageLen)));
  frame.append(char(lo(packageLen)));
  frame.append(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  frame.append(char(hi(checkSum)));
  frame.append(char(lo(checkSum)));
  return frame;
}

QByteArray getKeysList() { return instruction(std::array<uint8_t, 6>{LockInstructionGetKeysList}); }

QByteArray getkeyUserRegisterWithUserID(uint16_t userID) {
  return instruction(std::array<uint8_t, 6>{LockInstructionGetUserInfo, hi(userID), lo(userID)});
}

QByteArray getSystemTimeAndPowerInfo() {
  return instruction(std::array<uint8_t, 5>{LockInstructionGetTimeAndPower});
}

// Shares its code with addKeyUserWithUserID. Here FF stands where that one puts the ID's high
// byte, and only the authority's low byte is sent.
QByteArray addUserWithAuth(uint16_t authority) {
  return instruction(std::array<uint8_t, 5>{LockInstructionAddUser, 0xFF, lo(authority)});
}

std::optional<QByteArray> addUserWithAuthAndPwdString(uint16_t authority, const QString& pwd) {
  if (pwd.size() != 6) return std::nullopt;
  std::array<uint8_t, 9> data{LockInstructionAddUserWithPwd, 0xFF, lo(authority)};
  for (qsizetype i = 0; i < 6; ++i) {
    // "12345a" goes out as 01 02 03 04 05 0A, not as character codes.
    const int digit = hexValue(pwd[i]);
    if (digit < 0) return std::nullopt;
    data[size_t(3 + i)] = static_cast<uint8_t>(digit);
  }
  return instruction(data);
}

QByteArray deleteUserWithUserID(uint16_t userID) {
  return instruction(std::array<uint8_t, 5>{LockInstructionDeleteUser, hi(userID), lo(userID)});
}

QByteArray addKeyUserWithUserID(uint16_t userID) {
  return instruction(std::array<uint8_t, 5>{LockInstructionAddUser, hi(userID), lo(userID)});
}

QByteArray answerWithInstructionCode(uint8_t instruction, uint8_t answer) {
  return lockPackage(LockPackageTypeAnswer, std::array<uint8_t, 2>{instruction, answer});
}

LockReading readLockAnswer(int commandCode, std::span<const uint8_t> payload) {
  if (commandCode != CommandCodeLockPackageReply) return LockDrop::NotLockReply;
  if (payload.empty()) return LockDrop::Empty;
  if (payload.size() < HeaderBytes) {
    DLOG("lock reply of %zu bytes dropped: no header", payload.size());
    return LockDrop::ShortHeader;
  }
  const uint8_t packageType = payload[6];
  const uint16_t packageLen = u16(payload, 7);
  if (packageLen == 0) return LockDrop::ZeroLength;
  // Under three there is no data byte for the switch below, and a length of 1 would wrap in the
  // subspan size.
  if (packageLen < 3) {
    DLOG("lock reply dropped: packageLen %u", unsigned(packageLen));
    return LockDrop::LengthUnderThree;
  }
  // Nine header bytes plus packageLen is the whole frame, checksum included. Bytes after that are
  // ignored.
  if (payload.size() < size_t(packageLen) + HeaderBytes) {
    DLOG("lock reply dropped: packageLen %u past the %zu bytes received", unsigned(packageLen),
         payload.size());
    return LockDrop::PastEnd;
  }
  const auto data = payload.subspan(HeaderBytes, packageLen - 2u);
  uint16_t sum = static_cast<uint16_t>(packageType + hi(packageLen) + lo(packageLen));
  for (uint8_t b : data) sum = static_cast<uint16_t>(sum + b);
  if (sum != u16(payload, HeaderBytes + data.size())) {
    DLOG("lock reply %s: checksum mismatch, read anyway", describeLockFrame(payload).c_str());
  }
  if (packageType != LockPackageTypeAnswer) return LockDrop::NotAnswer;

  switch (data[0]) {
    case LockInstructionGetKeysList: {
      if (data.size() < 3) return LockDrop::WrongLength;
      KeysListAnswer answer{u16(data, 1), std::nullopt};
      // 24 is the code, two count bytes, 19 bitmap bytes and the two checksum bytes. At other
      // lengths the count is returned without IDs.
      if (packageLen == 24) {
        std::vector<uint16_t> ids;
        for (size_t i = 0; i < 19; ++i) {
          for (int j = 0; j < 8; ++j) {
            // The lowest bit comes first and IDs start at 1: bit 0 of the first byte is user 1,
            // bit 7 of the last is 8 * 18 + 7 + 1 = 152.
            if (data[3 + i] >> j & 1) ids.push_back(static_cast<uint16_t>(8 * i + size_t(j) + 1));
          }
        }
        answer.userIDs = std::move(ids);
      }
      return answer;
    }
    case LockInstructionGetUserInfo: {
      if (data.size() < 12) {
        DLOG("lock reply %s dropped: short user info", describeLockFrame(payload).c_str());
        return LockDrop::WrongLength;
      }
      uint64_t keyPwd = 0;
      // The first byte ends up highest: 01 02 03 04 05 06 becomes 0x0102030405060000 after the
      // final shift by 16.
      for (size_t i = 6; i < 12; ++i) keyPwd = keyPwd << 8 | data[i];
      return UserInfoAnswer{u16(data, 3), data[5], keyPwd << 16};
    }
    case LockInstructionGetTimeAndPower: {
      // Eleven means nine data bytes, which makes data[8] the last one.
      if (packageLen != 11) return LockDrop::WrongLength;
      const QDateTime lockTime(QDate(u16(data, 1), data[3], data[4]),
                               QTime(data[5], data[6], data[7]));
      return TimeAndPowerAnswer{lockTime, data[8] & 0x7F};
    }
    case LockInstructionAddUser:
    case LockInstructionDeleteUser:
    case LockInstructionAddUserWithPwd:
      if (packageLen == 4) return ResultAnswer{data[0], data[1]};
      // Eight is the long answer, known for add and delete only; for a password add it is a wrong
      // length.
      if (packageLen == 8 && data[0] != LockInstructionAddUserWithPwd) return LockDrop::NoAction;
      return LockDrop::WrongLength;
    default:
      return LockDrop::UnknownCode;
  }
}

std::string describeLockFrame(std::span<const uint8_t> frame) {
  // The code sits right after the header, so ten bytes are the least that can be described.
  if (frame.size() < HeaderBytes + 1) return "(" + std::to_string(frame.size()) + " bytes)";
  char text[48];
  std::snprintf(text, sizeof text, "%02X/%u", unsigned(frame[HeaderBytes]),
                unsigned(u16(frame, 7)));
  return text;
}

}  // namespace lock_keys

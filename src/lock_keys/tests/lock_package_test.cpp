/*
 * Checks the lock protocol byte by byte: instruction builders against full hex frames, the answer
 * reader against frames that must parse or be dropped, and the log text. The frames share one
 * layout: two lead bytes, four FF bytes, a type (01 instruction, 07 answer), a two-byte length,
 * the code with its data, and a two-byte checksum. The length counts code, data and checksum,
 * while the checksum sums the bytes from type through data. Answer tests pass frames through hex
 * and bytes, then examine the variant that comes back.
 */
#include "lock_keys/lock_package.h"

#include <gtest/gtest.h>

namespace lock_keys {
namespace lock_package_test {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The span borrows the array's memory, so the array must outlive the call; a temporary lasts until
// the full expression ends.
std::span<const uint8_t> bytes(const QByteArray& a) {
  return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

LockReading read(const QByteArray& payload) {
  return readLockAnswer(CommandCodeLockPackageReply, bytes(payload));
}

TEST(LockPackage, InstructionsAreTheLocksBytes) {
  // In the C1 row user 3 goes out as 00 03, high byte first, and the checksum is 01 + 07 + C1 + 03
  // = CC.
  const std::pair<QByteArray, const char*> cases[] = {
      {getKeysList(), "EE01FFFFFFFF010008D1000000000000DA"},
      {getSystemTimeAndPowerInfo(), "EE01FFFFFFFF010007D00000000000D8"},
      {deleteUserWithUserID(3), "EE01FFFFFFFF010007C10003000000CC"},
      {addUserWithAuth(2), "EE01FFFFFFFF010007C0FF02000001C9"},
      {addUserWithAuthAndPwdString(1, "123456").value(),
       "EE01FFFFFFFF01000BCDFF0101020304050601EE"},
      {getkeyUserRegisterWithUserID(0x0102), "EE01FFFFFFFF010008CF010200000000DB"},
      {addKeyUserWithUserID(7), "EE01FFFFFFFF010007C00007000000CF"},
      {answerWithInstructionCode(0xC1, 0x00), "EE01FFFFFFFF070004C10000CC"},
  };
  for (const auto& [frame, expected] : cases) {
    EXPECT_EQ(frame.toHex().toUpper().toStdString(), expected);
  }
}

TEST(LockPackage, ChecksumWrapsAt65536) {
  const std::vector<uint8_t> data(300, 0xFF);
  const QByteArray frame = lockPackage(LockPackageTypeInstruction, data);
  // 1 + 0x01 + 0x2E + 300 * 255 = 76548 -> 0x2B04 after the wrap.
  EXPECT_EQ(frame.right(2).toHex().toUpper(), "2B04");
  EXPECT_EQ(frame.size(), 311);
}

TEST(LockPackage, PasswordTakesExactlySixHexDigits) {
  // A null second value marks text that must be refused. The last row holds six Arabic-Indic
  // digits, which a Unicode digit test would accept.
  const std::pair<const char*, const char*> cases[] = {
      {"123456", "010203040506"},
      {"abcDEF", "0A0B0C0D0E0F"},
      {"000000", "000000000000"},
      {"12*456", nullptr},
      {"12345", nullptr},
      {"1234567", nullptr},
      {"", nullptr},
      {"12345g", nullptr},
      {"١٢٣٤٥٦", nullptr},
  };
  for (const auto& [text, digits] : cases) {
    const auto frame = addUserWithAuthAndPwdString(3, QString::fromUtf8(text));
    if (!digits) {
      EXPECT_FALSE(frame) << text;
      continue;
    }
    ASSERT_TRUE(frame) << text;
    // Nine header bytes, the code, FF and the first argument come before the digits, which take
    // one byte each from offset 12.
    EXPECT_EQ(frame->mid(12, 6).toHex().toUpper(), QByteArray(digits)) << text;
    EXPECT_EQ(uint8_t(frame->at(11)), 3) << text;
  }
}

// The bitmap counts users from 1, lowest bit first: 05 has bits 0 and 2 set, giving users 1 and 3,
// and bit 7 of the next byte, 80, gives 8 + 7 + 1 = 16.
TEST(LockPackage, KeysListAnswerNamesUsersInAscendingOrder) {
  const auto reading =
      read(hex("EE01FFFFFFFF070018D100030580") + QByteArray(17, '\0') + hex("0178"));
  const auto* list = std::get_if<KeysListAnswer>(&reading);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->userNum, 3);
  ASSERT_TRUE(list->userIDs);
  EXPECT_EQ(*list->userIDs, (std::vector<uint16_t>{1, 3, 16}));

  // 19 bitmap bytes of 8 bits reach user 152 (0x98). The checksum 0000 does not match, yet the
  // answer is read.
  QByteArray full = hex("EE01FFFFFFFF070018D10098") + QByteArray(19, '\xFF') + hex("0000");
  const auto fullReading = read(full);
  const auto* all = std::get_if<KeysListAnswer>(&fullReading);
  ASSERT_TRUE(all);
  ASSERT_TRUE(all->userIDs);
  ASSERT_EQ(all->userIDs->size(), 152u);
  EXPECT_EQ(all->userIDs->back(), 152);

  // A short list answer still carries the count, not the bitmap.
  const auto shortList = std::get<KeysListAnswer>(read(hex("EE01FFFFFFFF070005D100020000")));
  EXPECT_EQ(shortList.userNum, 2);
  EXPECT_FALSE(shortList.userIDs);
}

TEST(LockPackage, TimePowerUserInfoAndResults) {
  // 07E3 is 2019, then come month 5, day 0x11 = 17 and 14:30:00. The last data byte, D0, must read
  // as 80 (0x50), so its top bit is not part of the level.
  const auto power =
      std::get<TimeAndPowerAnswer>(read(hex("EE01FFFFFFFF07000BD007E305110E1E00D002DE")));
  EXPECT_EQ(power.level, 80);
  EXPECT_EQ(power.lockTime, QDateTime(QDate(2019, 5, 17), QTime(14, 30, 0)));

  const auto info =
      std::get<UserInfoAnswer>(read(hex("EE01FFFFFFFF07000ECF0000000C830102030405060188")));
  EXPECT_EQ(info.userID, 12);
  EXPECT_EQ(info.keyType, 0x83);
  // The six password bytes sit at the high end of the 64-bit value, leaving the low two bytes
  // zero.
  EXPECT_EQ(info.keyPwd, 0x0102030405060000u);

  struct Case {
    const char* frame;
    uint8_t instruction;
    uint8_t answer;
  };
  const Case cases[] = {
      {"EE01FFFFFFFF070004C10000CC", 0xC1, LockAnswerDeleted},
      {"EE01FFFFFFFF070004C1001234", 0xC1, LockAnswerDeleted},  // checksum not enforced
      {"EE01FFFFFFFF070004CD0500D6", 0xCD, 5},
      {"EE01FFFFFFFF070004CDF201C8", 0xCD, LockAnswerIdInUse},
      {"EE01FFFFFFFF070004C0F301BE", 0xC0, LockAnswerGroupFull},
  };
  for (const auto& c : cases) {
    const auto result = std::get<ResultAnswer>(read(hex(c.frame)));
    EXPECT_EQ(result.instruction, c.instruction) << c.frame;
    EXPECT_EQ(result.answer, c.answer) << c.frame;
  }
}

TEST(LockPackage, ReaderDropsWhatItCannotRead) {
  struct Case {
    int code;
    const char* frame;
    LockDrop drop;
  };
  // The rows also fix the order of checks: 070002 has no body, yet its short length is what gets
  // reported. Length 8 is NoAction for C0 and C1 but WrongLength for CD.
  const Case cases[] = {
      {124, "EE01FFFFFFFF070004C10000CC", LockDrop::NotLockReply},
      {125, "", LockDrop::Empty},
      {125, "EE01FFFFFFFF0700", LockDrop::ShortHeader},
      {125, "EE01FFFFFFFF070000", LockDrop::ZeroLength},
      {125, "EE01FFFFFFFF070001C1", LockDrop::LengthUnderThree},
      {125, "EE01FFFFFFFF070002", LockDrop::LengthUnderThree},
      {125, "EE01FFFFFFFF070004C100", LockDrop::PastEnd},      // no checksum
      {125, "EE01FFFFFFFF07FFFFC10000CC", LockDrop::PastEnd},  // length past the end
      {125, "EE01FFFFFFFF010004C10000C6", LockDrop::NotAnswer},
      {125, "EE01FFFFFFFF070004AA0000B5", LockDrop::UnknownCode},
      {125, "EE01FFFFFFFF070004D10000DC", LockDrop::WrongLength},  // D1 without a count
      {125, "EE01FFFFFFFF07000DCF0000000C830102030405000000", LockDrop::WrongLength},
      {125, "EE01FFFFFFFF07000AD007E305110E1E000000", LockDrop::WrongLength},
      {125, "EE01FFFFFFFF070005C1000000CD", LockDrop::WrongLength},
      {125, "EE01FFFFFFFF070008C100500100000001CA", LockDrop::NoAction},
      {125, "EE01FFFFFFFF070008C000500100000001C9", LockDrop::NoAction},
      {125, "EE01FFFFFFFF070008CD00500100000001D6", LockDrop::WrongLength},
  };
  for (const auto& c : cases) {
    const auto reading = readLockAnswer(c.code, bytes(hex(c.frame)));
    const auto* drop = std::get_if<LockDrop>(&reading);
    ASSERT_TRUE(drop) << c.frame;
    EXPECT_EQ(*drop, c.drop) << c.frame;
  }
}

// Both frames hold a password, so the text may show only the code in hex and the length field in
// decimal: 0B becomes 11.
TEST(LockPackage, LogLinesNameCodeAndLengthOnly) {
  const auto frame = addUserWithAuthAndPwdString(1, "123456").value();
  EXPECT_EQ(describeLockFrame(bytes(frame)), "CD/11");
  const auto answer = hex("EE01FFFFFFFF07000ECF0000000C830102030405060188");
  EXPECT_EQ(describeLockFrame(bytes(answer)), "CF/14");
}

}  // namespace lock_package_test
}  // namespace lock_keys

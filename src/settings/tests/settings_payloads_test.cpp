/*
 * Pins the byte layout of four device payloads: structs are encoded to bytes, and hand-written
 * byte arrays are decoded back. Comparing with literal bytes matters because a round trip alone
 * would pass if encoding and decoding shared the same mistake. The struct decoders refuse a
 * payload that is too short, and the longer ones tried here are read by their leading bytes.
 */
#include "settings/settings_payloads.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using settings::AlarmSetting_t;
using settings::CmdResult_t;
using settings::FirmwareVersion_t;
using settings::RecordSetting_t;

// The cast keeps the low eight bits, so -1 and 0xFF give the same byte and the tables may use
// either form.
QByteArray bytesOf(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

TEST(AlarmSettingPayload, EncodesTheSixteenBytesWithReservedZero) {
  AlarmSetting_t s{.motion = 2, .voice = -1, .startTime = 510, .endTime = 1440, .delay = 30};
  const auto out = s.encode();
  // The two times are 32-bit little-endian: 510 is 0x1FE, stored as FE 01 00 00, and 1440 is
  // 0x5A0, stored as A0 05 00 00. Bytes 2-3 and 13-15 stay zero.
  const std::vector<uint8_t> expected = {0x02, 0xFF, 0, 0, 0xFE, 0x01, 0, 0,
                                         0xA0, 0x05, 0, 0, 0x1E, 0,    0, 0};
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
  EXPECT_EQ(AlarmSetting_t::decode(QByteArray(reinterpret_cast<const char*>(out.data()), 16)), s);
}

TEST(AlarmSettingPayload, WritesLowBitsAndReadsSignExtended) {
  AlarmSetting_t s{
      .motion = 0x1FF, .voice = 0x80, .startTime = 0x1'0000'0005, .endTime = -30, .delay = 200};
  const auto out = s.encode();
  const auto back =
      AlarmSetting_t::decode(QByteArray(reinterpret_cast<const char*>(out.data()), 16));
  ASSERT_TRUE(back);
  // 0x1FF is cut to the byte 0xFF, which reads back as -1. In the same way startTime loses its bit
  // 32 and leaves 5, and a delay of 200 returns as -56.
  EXPECT_EQ(back->motion, -1);
  EXPECT_EQ(back->voice, -128);
  EXPECT_EQ(back->startTime, 5);
  EXPECT_EQ(back->endTime, -30);
  EXPECT_EQ(back->delay, 200 - 256);
}

TEST(AlarmSettingPayload, ShortRepliesAreRefusedLongerOnesReadTheirRecord) {
  // The bytes are filled with ones, so only the length can be the reason for refusal; 15 is one
  // short of the record.
  for (int size : {0, 1, 12, 15}) EXPECT_FALSE(AlarmSetting_t::decode(QByteArray(size, 1)));
  QByteArray longer(20, 0);
  longer[0] = 3;
  ASSERT_TRUE(AlarmSetting_t::decode(longer));
  EXPECT_EQ(AlarmSetting_t::decode(longer)->motion, 3);
}

TEST(RecordSettingPayload, DecodesModeAndDuration) {
  // The duration is a signed 16-bit little-endian value in bytes 2-3, so 2C 01 is 300. It needs
  // all four bytes: {3, 9, 30} still gives -1, meaning no duration. Once present, it is raised to
  // at least 15, even from -1.
  const struct {
    QByteArray payload;
    int mode;
    int duration;
  } cases[] = {
      {bytesOf({3}), 3, -1},     // the mode byte alone
      {bytesOf({2, 0}), 2, -1},  // 2-3 bytes: the mode alone
      {bytesOf({3, 9, 30}), 3, -1},
      {bytesOf({2, 0, 30, 0}), 2, 30},
      {bytesOf({3, 0, 30, 0}), 3, 30},
      {bytesOf({2, 0, 10, 0}), 2, 15},       // below 15 reads as 15
      {bytesOf({2, 0, 0xFF, 0xFF}), 2, 15},  // -1 in the field is not "none"
      {bytesOf({3, 0, 45, 0}), 3, 45},
      {bytesOf({3, 0, 0x2C, 0x01}), 3, 300},
      {bytesOf({-1, 0, 60, 0, 7}), -1, 60},
  };
  for (const auto& c : cases) {
    const auto s = RecordSetting_t::decode(c.payload);
    ASSERT_TRUE(s) << c.payload.toHex().toStdString();
    EXPECT_EQ(s->mode, c.mode) << c.payload.toHex().toStdString();
    EXPECT_EQ(s->duration, c.duration) << c.payload.toHex().toStdString();
  }
  EXPECT_FALSE(RecordSetting_t::decode(QByteArray()));
}

TEST(RecordSettingPayload, EncodesFourBytesOrTheModeAlone) {
  const auto out = RecordSetting_t{.mode = 3, .duration = 120}.encode();
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), (std::vector<uint8_t>{3, 0, 120, 0}));
  // Oversized values are truncated, not clamped: 0x103 leaves mode 3, and 0x10064 leaves 0x64,
  // which is 100.
  const auto low = RecordSetting_t{.mode = 0x103, .duration = 0x10064}.encode();
  EXPECT_EQ(std::vector<uint8_t>(low.begin(), low.end()), (std::vector<uint8_t>{3, 0, 0x64, 0}));
  EXPECT_EQ(RecordSetting_t::encodeModeOnly(0), bytesOf({0}));
  EXPECT_EQ(RecordSetting_t::encodeModeOnly(3), bytesOf({3}));
}

TEST(FirmwareVersionPayload, TextsEndAtZeroOrFillTheirField) {
  QByteArray payload(64, 0);
  payload.replace(0, 7, "V1.9 12");
  const QByteArray full(32, 'x');
  // The second text fills its 32 bytes with no terminator, so decoding has to stop at the field's
  // end. The replacements match the lengths they replace, which keeps the payload at 64 bytes.
  payload.replace(32, 32, full);
  const auto v = FirmwareVersion_t::decode(payload);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->version, "V1.9 12");
  EXPECT_EQ(v->newVersion, QString(32, QChar('x')));

  const auto out = FirmwareVersion_t{.version = "a b", .newVersion = "c d"}.encode();
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[32], 'c');

  for (int size : {0, 32, 63}) EXPECT_FALSE(FirmwareVersion_t::decode(QByteArray(size, 'v')));
}

// Only the first byte counts. For an empty payload the signed form gives 0, the same as a real
// zero byte; only the unsigned form tells the two apart.
TEST(CmdResultPayload, ReadsSignedOrUnsignedAndEmptyIsNotApplied) {
  const struct {
    QByteArray payload;
    int signedValue;
    std::optional<int> unsignedValue;
  } cases[] = {
      {bytesOf({1}), 1, 1},
      {bytesOf({0}), 0, 0},
      {bytesOf({0xFF}), -1, 255},
      {bytesOf({37, 9}), 37, 37},
      {QByteArray(), 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CmdResult_t::decodeSigned(c.payload), c.signedValue);
    EXPECT_EQ(CmdResult_t::decodeUnsigned(c.payload), c.unsignedValue);
  }
}

}  // namespace

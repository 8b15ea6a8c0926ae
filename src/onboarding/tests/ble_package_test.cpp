/*
 * Checks the byte format spoken with the camera, in both directions, and the reassembly of frames
 * from pieces. The app's own frames are compared with literal bytes, while the camera's are put
 * together by helpers that can also damage a length or checksum on purpose. Those helpers compute
 * their fields independently of BlePackage, so a mistake there is not mirrored in the expected
 * values. The reassembler tests feed the same frames in cut up, joined or surrounded by junk.
 */
#include "onboarding/ble_package.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QVariantMap>

namespace onboarding {
namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A frame as the camera writes it, put together here by hand.
QByteArray cameraFrame(uint8_t type, const QByteArray& payload, uint8_t pid = 0x07,
                       int packageLenDelta = 0, int sumDelta = 0) {
  QByteArray out = hex("abcd");
  out.append(char(pid));
  // The length counts the type byte, the payload and the two checksum bytes: a 46-byte entry gives
  // 49 and a frame of 56 bytes.
  const int len = int(payload.size()) + 3 + packageLenDelta;
  out.append(char(len & 0xFF)).append(char(len >> 8)).append(char(type)).append(payload);
  // Starting from sumDelta makes only the checksum wrong. A changed length, by contrast, is itself
  // summed, so that frame is wrong in its length alone.
  unsigned sum = sumDelta;
  for (qsizetype i = 2; i < out.size(); ++i) sum += uint8_t(out[i]);
  out.append(char(sum & 0xFF)).append(char((sum >> 8) & 0xFF)).append(hex("0a0d"));
  return out;
}

QByteArray entryPayload(uint8_t num, uint8_t idx, const QByteArray& ssid, uint8_t sec, int8_t rssi,
                        int ssidLength = -1) {
  // The name fills bytes 0 to 31, followed by its length at 32, the security type at 33 and the
  // signal strength at 40; the rest stays zero. A given ssidLength can contradict the name's real
  // size.
  QByteArray net(44, '\0');
  net.replace(0, ssid.size(), ssid);
  net[32] = char(ssidLength < 0 ? ssid.size() : ssidLength);
  net[33] = char(sec);
  net[40] = char(rssi);
  return QByteArray(1, char(num)) + QByteArray(1, char(idx)) + net;
}

QByteArray resultPayload(const QByteArray& uid, uint8_t state) {
  return uid + QByteArray(1, char(state));
}

TEST(BlePackage, TheAppsFramesByteForByte) {
  // The checksum is 01 + 03 + 00 + AA = AE, sent as AE 00.
  EXPECT_EQ(BlePackage::wifiListRequest(), hex("abcd010300aaae000a0d"));
  EXPECT_EQ(BlePackage::stopRequest(), hex("abcd010300acb0000a0d"));

  const auto abc = BlePackage::configRequest({{"ssid", "abc"}, {"sec_type", 0}});
  ASSERT_TRUE(abc);
  // The expected sum is 215 for the header and 294 for "abc": 509, or 0x01FD, sent as FD 01.
  QByteArray expected = hex("abcd013400a2") + "abc" + QByteArray(29, '\0') + QByteArray(1, '\0') +
                        QByteArray(16, '\0') + hex("fd010a0d");
  ASSERT_EQ(abc->size(), 59);
  EXPECT_EQ(*abc, expected);
  // No "sec_type" is type 0; no "password" is a zero field.
  EXPECT_EQ(BlePackage::configRequest({{"ssid", "abc"}}), expected);

  const auto full =
      BlePackage::configRequest({{"ssid", "home"}, {"password", "secret"}, {"sec_type", 0x104}});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->mid(6, 5), QByteArray("home\0", 5));
  EXPECT_EQ(uint8_t((*full)[38]), 0x04);  // the low 8 bits
  EXPECT_EQ(full->mid(39, 16), QByteArray("secret") + QByteArray(10, '\0'));
  unsigned sum = 0;
  for (int i = 2; i <= 54; ++i) sum += uint8_t((*full)[i]);
  EXPECT_EQ(uint8_t((*full)[55]), sum & 0xFF);
  EXPECT_EQ(uint8_t((*full)[56]), (sum >> 8) & 0xFF);
}

TEST(BlePackage, ConfigureRefusesWhatCannotGoWhole) {
  struct Case {
    QVariantMap info;
    bool sent;
  };
  // The limits of 31 and 15 count UTF-8 bytes, not characters: the accented letter takes two, so
  // 15 of them fit and 16 do not.
  const Case cases[] = {
      {{{"password", "secret"}}, false},  // no "ssid"
      {{{"ssid", QString(31, 'a')}, {"password", QString(15, 'b')}}, true},
      {{{"ssid", QString(32, 'a')}}, false},  // no room for the NUL
      {{{"ssid", "home"}, {"password", QString(16, 'b')}}, false},
      {{{"ssid", QString(15, QChar(0x00E9))}, {"password", "x"}}, true},  // 30 UTF-8 bytes
      {{{"ssid", QString(16, QChar(0x00E9))}, {"password", "x"}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlePackage::configRequest(c.info).has_value(), c.sent)
        << c.info.value("ssid").toString().size();
}

TEST(BlePackage, ReadsTheCamerasFramesAndRefusesDamagedOnes) {
  // Length 4 covers the type, one state byte and the checksum: 07 + 04 + 00 + AC + 00 = B7.
  const QByteArray stop = hex("abcd070400ac00b7000a0d");
  const auto stopFrame = BlePackage::read(stop);
  ASSERT_TRUE(stopFrame);
  EXPECT_EQ(BlePackage::stopResult(*stopFrame), 0);

  const QByteArray entry = cameraFrame(0xAA, entryPayload(3, 1, "home", 4, -60));
  ASSERT_EQ(entry.size(), 56);
  const auto read = BlePackage::read(entry);
  ASSERT_TRUE(read);
  const auto wifi = BlePackage::wifiEntry(*read);
  ASSERT_TRUE(wifi);
  EXPECT_EQ(wifi->wifiNum, 3);
  EXPECT_EQ(wifi->wifiIdx, 1);
  EXPECT_EQ(wifi->ssid, QString("home"));
  EXPECT_EQ(wifi->secType, 4);
  EXPECT_EQ(wifi->rssi, -60);

  struct Bad {
    const char* what;
    QByteArray frame;
  };
  // Each frame has a single error, so each check is seen to refuse by itself. The pid 01 is the
  // one the app's own frames carry.
  const Bad bad[] = {
      {"checksum", cameraFrame(0xAA, entryPayload(1, 1, "home", 4, -60), 0x07, 0, 1)},
      {"pid 01", cameraFrame(0xAA, entryPayload(1, 1, "home", 4, -60), 0x01)},
      {"length", cameraFrame(0xAA, entryPayload(1, 1, "home", 4, -60), 0x07, 1)},
  };
  for (const Bad& b : bad) EXPECT_FALSE(BlePackage::read(b.frame)) << b.what;

  // A known type whose length is not its own is no entry, result or stop answer.
  const auto shortEntry = BlePackage::read(cameraFrame(0xAA, QByteArray(21, 'x')));
  // The payload has a result's 21 bytes under an entry's type: it is too short for an entry and of
  // the wrong type for a result, while the frame itself is sound.
  ASSERT_TRUE(shortEntry);
  EXPECT_FALSE(BlePackage::wifiEntry(*shortEntry));
  EXPECT_FALSE(BlePackage::configResult(*shortEntry));
}

TEST(BlePackage, EntryNamesThatAreNoText) {
  struct Case {
    QByteArray ssid;
    int length;
    // Empty when the name cannot be read; the entry itself must still come through. The length
    // byte decides where the name ends, so "home" with length 2 is "ho".
    std::optional<QString> name;
  };
  const Case cases[] = {
      {"home", 4, QString("home")},
      {"home", 2, QString("ho")},
      {QByteArray(32, 'a'), 32, QString(32, 'a')},
      {QByteArray(32, 'a'), 33, std::nullopt},  // past the field
      {"\xff\xfe", 2, std::nullopt},            // not UTF-8
      {"caf\xc3\xa9", 4, std::nullopt},         // cut inside a character
  };
  for (const Case& c : cases) {
    const auto frame =
        BlePackage::read(cameraFrame(0xAA, entryPayload(1, 1, c.ssid, 0, 0, c.length)));
    ASSERT_TRUE(frame);
    const auto entry = BlePackage::wifiEntry(*frame);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->ssid, c.name) << c.ssid.toHex().constData() << " " << c.length;
    EXPECT_EQ(entry->wifiIdx, entry->wifiNum);  // the completion is still seen
  }
}

TEST(BlePackage, UsableUids) {
  struct Case {
    QByteArray uid;
    bool usable;
  };
  // A uid is exactly 20 bytes; NUL and non-ASCII bytes make it unusable.
  const Case cases[] = {
      {"PLBLECAMERA000000001", true},
      {QByteArray(20, '\0'), false},
      {QByteArray("PLBLECAMERA00000000\x80", 20), false},
      {QByteArray("\xc3\xa9LBLECAMERA0000000", 20), false},
      {QByteArray("\0LBLECAMERA00000001", 20), false},
      {"PLBLECAMERA00000001", false},  // 19 bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(BlePackage::usableUid(c.uid).has_value(), c.usable) << c.uid.toHex().constData();
  const auto frame = BlePackage::read(cameraFrame(0xA2, resultPayload("PLBLECAMERA000000001", 0)));
  ASSERT_TRUE(frame);
  const auto result = BlePackage::configResult(*frame);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->uid, "PLBLECAMERA000000001");
  EXPECT_EQ(result->state, 0);
}

std::vector<QByteArray> split(const QByteArray& bytes, std::vector<int> sizes) {
  std::vector<QByteArray> out;
  qsizetype at = 0;
  for (int size : sizes) {
    out.push_back(bytes.mid(at, size));
    at += size;
  }
  return out;
}

TEST(BleReassembler, PiecesBecomeWholeFrames) {
  const QByteArray entry = cameraFrame(0xAA, entryPayload(2, 1, "home", 4, -60));
  const QByteArray last = cameraFrame(0xAA, entryPayload(2, 2, "office", 2, -80));
  const QByteArray result = cameraFrame(0xA2, resultPayload("PLBLECAMERA000000001", 0));
  // An entry whose bytes 20..21 are 0A 0D: a piece may end there without ending the frame.
  const QByteArray marked = cameraFrame(0xAA, entryPayload(1, 1, "abcdefghij\n\rklmnop", 0, 0));
  // The name starts at byte 8, after six header bytes and the two counters, so its ten letters put
  // 0A 0D at 18 and 19: the very end of a first piece of 20 bytes.
  ASSERT_EQ(marked.mid(18, 2), hex("0a0d"));

  std::vector<int> singles(entry.size(), 1);
  struct Case {
    const char* what;
    std::vector<QByteArray> values;
    std::vector<QByteArray> frames;
  };
  // The last two cases are broken frames followed by a good one. They must be skipped without
  // swallowing it: a length of 0x32 is 50, one more than an entry's 49, and the other has the
  // right length but not the end marker.
  const Case cases[] = {
      {"20/20/16", split(entry, {20, 20, 16}), {entry}},
      {"26/26/4", split(entry, {26, 26, 4}), {entry}},
      {"single bytes", split(entry, singles), {entry}},
      {"two in one value", {entry + last}, {entry, last}},
      {"one and a half", {entry + result.left(10), result.mid(10)}, {entry, result}},
      {"junk first", {hex("0102030405"), entry}, {entry}},
      {"0A 0D mid-frame", split(marked, {20, 36}), {marked}},
      {"empty values", {QByteArray(), entry.left(30), QByteArray(), entry.mid(30)}, {entry}},
      {"packageLen above 49", {hex("abcd073200") + QByteArray(52, 'x'), entry}, {entry}},
      {"wrong end marker", {entry.left(54) + hex("0000"), entry}, {entry}},
  };
  for (const Case& c : cases) {
    // A new reassembler for each case, so leftovers cannot help or spoil the next.
    BleReassembler reassembler;
    std::vector<QByteArray> frames;
    for (const QByteArray& value : c.values)
      for (QByteArray& frame : reassembler.append(value)) frames.push_back(frame);
    EXPECT_EQ(frames, c.frames) << c.what;
    // Nothing may stay buffered, junk included, or it would be joined to the next value.
    EXPECT_EQ(reassembler.buffered(), 0) << c.what;
  }
}

TEST(BleReassembler, ResetDropsAPartialFrame) {
  const QByteArray result = cameraFrame(0xA2, resultPayload("PLBLECAMERA000000001", 0));
  BleReassembler reassembler;
  EXPECT_TRUE(reassembler.append(result.left(20)).empty());
  // Without this, the 20 bytes held back would be taken as the start of the 31-byte frame that
  // follows.
  reassembler.reset();
  EXPECT_EQ(reassembler.append(result), std::vector<QByteArray>{result});
}

}  // namespace
}  // namespace onboarding

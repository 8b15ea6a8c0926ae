/*
 * Pins the byte layout of the wire header and of the recording record, and the limits on what may
 * be sent to a device. Expected bytes are written out by hand, so encode and decode are each held
 * to the layout and not just to one another. The last tests cover the mapping from message codes
 * to events and the splitting of a list reply into records.
 */
#include "wire/command.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/recording_info.h"

using namespace devlink;

TEST(Command, HeaderIsEightLittleEndianBytesWithZeroPadding) {
  // 10001 is 0x2711, so its low byte 0x11 comes first, then 0x27, two zero bytes and the length.
  const auto bytes = Command{10001, 0x01020304}.encode();
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
            (std::vector<uint8_t>{0x11, 0x27, 0, 0, 0x04, 0x03, 0x02, 0x01}));
}

TEST(Command, DecodeIgnoresPaddingAndKeepsNegativeLength) {
  // 0x57, 0x04 reads as 0x0457, which is 1111; the next two bytes are skipped, and four 0xFF bytes
  // give the signed length -1.
  const uint8_t bytes[8] = {0x57, 0x04, 0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Command::decode(bytes), (Command{1111, -1}));
}

TEST(Command, MessageWithoutPayloadIsExactlyTheHeader) {
  EXPECT_EQ(encodeMessage(CommandCodeStartAV).size(), Command::kSize);
  const std::vector<uint8_t> payload{1, 2, 3};
  const auto message = encodeMessage(CommandCodeUnlockReply, payload);
  ASSERT_EQ(message.size(), 11u);
  EXPECT_EQ(Command::decode(std::span(message).first<8>()), (Command{101, 3}));
  EXPECT_EQ(std::vector<uint8_t>(message.begin() + 8, message.end()), payload);
}

TEST(Command, DeviceCommandRefusesWhatItCannotSendFaithfully) {
  // Payloads exactly at the limit of 992 and one byte over it; the code has its own limit, with
  // 255 the last one accepted.
  const std::vector<uint8_t> small(992), big(993);
  struct Case {
    int cmd;
    const std::vector<uint8_t>* payload;
    bool ok;
  } cases[] = {
      {0, &small, true},    {255, &small, true}, {256, &small, false},
      {300, &small, false}, {-1, &small, false}, {CommandCodeUnlock, &big, false},
  };
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_EQ(encodeDeviceCommand(c.cmd, *c.payload, 992).size(), 8 + c.payload->size());
    } else {
      EXPECT_THROW(encodeDeviceCommand(c.cmd, *c.payload, 992), CommandError) << c.cmd;
    }
  }
}

TEST(Command, FrameCodesMapToTheirEventsAndOthersKeepTheirCode) {
  struct {
    int cmd, event;
  } cases[] = {{2, RelayEventH264KeyFrame},
               {3, RelayEventH264Frame},
               {4, RelayEventAACFrame},
               {0, 0},
               {1, 1},
               {101, 101},
               {1111, 1111},
               {10002, 10002}};
  for (const auto& c : cases) EXPECT_EQ(relayEventForCode(c.cmd), c.event) << c.cmd;
}

TEST(RecordingInfo, TwentyEightBytesLittleEndianWithZeroPadding) {
  FH61RecM_RECINFO_t r{0x0102030405060708ull, 0x1112131415161718ull, 0x21, -3};
  const auto bytes = r.encode();
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(bytes[0], 0x08);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(bytes[8], 0x18);
  EXPECT_EQ(bytes[16], 0x21);
  // -3 is stored as the single byte 0xFD. Its sign does not spread into the three padding bytes,
  // which stay zero.
  EXPECT_EQ(bytes[24], 0xFD);
  EXPECT_EQ(bytes[25] | bytes[26] | bytes[27], 0);
  EXPECT_EQ(FH61RecM_RECINFO_t::decode(bytes), r);
}

TEST(RecordingInfo, ListReplyHoldsLengthOver28RecordsAndIgnoresTheRemainder) {
  std::vector<uint8_t> reply;
  for (uint64_t i = 1; i <= 3; ++i) {
    const auto b = FH61RecM_RECINFO_t{i * 1000, i * 2000, i, 0}.encode();
    reply.insert(reply.end(), b.begin(), b.end());
  }
  // Three records make 84 bytes and the tail brings that to 111, one byte short of a fourth
  // record.
  reply.resize(reply.size() + 27, 0xEE);
  const auto records = FH61RecM_RECINFO_t::decodeList(reply);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2], (FH61RecM_RECINFO_t{3000, 6000, 3, 0}));
  EXPECT_TRUE(FH61RecM_RECINFO_t::decodeList(std::span(reply).first(27)).empty());
}

/*
 * Pins the 24-byte layout of PlaybackVideoListRequest::encode() by comparing its whole output with
 * hand-written bytes, so a moved, resized or byte-swapped field fails.
 */
#include "link/recording_info.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace devlink {
namespace {

TEST(PlaybackVideoListRequest, TwentyFourBytesLittleEndianAskingForFifty) {
  // All sixteen bytes of the two times differ, so swapped fields or a wrong byte order cannot
  // pass.
  const PlaybackVideoListRequest request{0x0102030405060708ull, 0x1112131415161718ull};
  const std::array<uint8_t, 24> expected{
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // startTime
      0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,  // endTime
      0x32, 0x00, 0x00, 0x00,                          // maxCount 50
      0x00, 0x00, 0x00, 0x00,                          // reserved
  };
  EXPECT_EQ(request.encode(), expected);
}

TEST(PlaybackVideoListRequest, ADayOfMicrosecondsKeepsAllSixtyFourBits) {
  // 2019-03-01 00:00:00 UTC and one microsecond before the next day.
  const PlaybackVideoListRequest request{1551398400000000ull, 1551484799999999ull};
  // The start is 0x000582FD16898000; cut to 32 bits it would keep only 0x16898000.
  const std::array<uint8_t, 24> expected{
      0x00, 0x80, 0x89, 0x16, 0xFD, 0x82, 0x05, 0x00,  //
      0xFF, 0xDF, 0x60, 0x34, 0x11, 0x83, 0x05, 0x00,  //
      0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  };
  EXPECT_EQ(request.encode(), expected);
}

}  // namespace
}  // namespace devlink

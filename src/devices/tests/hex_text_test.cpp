#include "devices/hex_text.h"

#include <gtest/gtest.h>

namespace {

TEST(HexText, ReadsByTheWeightOfEachPlaceInTheWholeText) {
  const struct {
    QString text;
    uint64_t value;
  } cases[] = {
      {"ff", 255},
      {"0A", 10},
      {"1A", 26},
      {"1a", 26},
      {"", 0},
      {QString(), 0},
      {"1x", 0x10},  // stops at "x", keeping the "1" at its place
      {"x1", 0},
      {"12", 0x12},
      {"ffffffffffffffff", UINT64_MAX},
      {"10000000000000001", 1},  // a 17th digit weighs past 64 bits and adds nothing
      {"é1", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(devices::numberWithHexString(c.text), c.value) << c.text.toStdString();
}

}  // namespace

/*
 * Checks the G.711 functions, where law 0 selects A-law and the other values tried select µ-law.
 * Fixed pairs pin each direction to known values, sweeps over the 256 codes check that decoding
 * and encoding undo each other, and a sweep over the 16-bit range bounds the rounding error. The
 * last test covers the table search by itself.
 */
#include "media/g711.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace media {
namespace {

struct KnownSample {
  int law;
  short sample;
  unsigned char code;
};

TEST(G711, KnownSamplesEncode) {
  // The top bit of a code is the sign, set for zero and above: in A-law 0 gives 0xD5 and -1 gives
  // 0x55.
  const KnownSample cases[] = {
      {0, 0, 0xD5},     {0, -1, 0x55},     {0, 32767, 0xAA}, {0, -32768, 0x2A},
      {0, 8, 0xD5},     {0, 256, 0xC5},    {1, 0, 0xFF},     {1, -1, 0x7F},
      {1, 32767, 0x80}, {1, -32768, 0x00}, {1, 100, 0xF2},   {1, -100, 0x72},
  };
  for (const auto& c : cases) {
    char out = 0;
    G711Encoder(&c.sample, &out, 1, c.law);
    EXPECT_EQ(static_cast<unsigned char>(out), c.code) << "law " << c.law << " sample " << c.sample;
  }
}

TEST(G711, KnownCodesDecode) {
  const KnownSample cases[] = {
      {0, 8, 0xD5}, {0, -8, 0x55}, {0, 32256, 0xAA}, {0, -32256, 0x2A},
      {1, 0, 0xFF}, {1, 0, 0x7F},  {1, 32124, 0x80}, {1, -32124, 0x00},
  };
  for (const auto& c : cases) {
    const char in = static_cast<char>(c.code);
    // Starts at a value no row expects, so a decoder that writes nothing also fails the rows that
    // expect 0.
    short out = 1;
    G711Decoder(&out, &in, 1, c.law);
    EXPECT_EQ(out, c.sample) << "law " << c.law << " code " << int(c.code);
  }
}

TEST(G711, EveryAlawCodeRoundTrips) {
  std::vector<char> codes(256), again(256);
  std::vector<short> pcm(256);
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<char>(i);
  G711Decoder(pcm.data(), codes.data(), 256, 0);
  G711Encoder(pcm.data(), again.data(), 256, 0);
  EXPECT_EQ(again, codes);
}

TEST(G711, UlawRoundTripsExceptNegativeZero) {
  for (int code = 0; code < 256; ++code) {
    const short pcm = _af_ulaw2linear(static_cast<unsigned char>(code));
    // µ-law has two codes for zero. Both decode to 0 and the encoder answers 0xFF for it, so 0x7F
    // is the one code that can't come back.
    const int expected = code == 0x7F ? 0xFF : code;
    EXPECT_EQ(_af_linear2ulaw(pcm), expected) << "code " << code;
  }
  EXPECT_EQ(_af_ulaw2linear(0x7F), 0);
}

TEST(G711, AnyNonZeroLawIsUlaw) {
  const short pcm[] = {1000, -1000, 12345};
  char ulaw[3], other[3];
  G711Encoder(pcm, ulaw, 3, 1);
  G711Encoder(pcm, other, 3, 7);
  EXPECT_EQ(0, memcmp(ulaw, other, 3));
  short back1[3], back7[3];
  G711Decoder(back1, ulaw, 3, 1);
  G711Decoder(back7, ulaw, 3, -2);
  EXPECT_EQ(0, memcmp(back1, back7, sizeof back1));
}

TEST(G711, EncodingStaysWithinOneStepOfTheSample) {
  for (int s = -32768; s <= 32767; s += 7) {
    const int a = _af_alaw2linear(_af_linear2alaw(s));
    const int u = _af_ulaw2linear(_af_linear2ulaw(s));
    // Largest segment steps: 1024 for A-law, 1024 for µ-law (plus its clipped top end).
    EXPECT_LE(std::abs(a - s), 1024) << s;
    // The allowance covers clipping: -32768 encodes to 0x00, which decodes to -32124, 644 away.
    EXPECT_LE(std::abs(u - s), 1024 + 132) << s;
  }
}

TEST(G711, LawConversionKeepsTheLevel) {
  for (int code = 0; code < 256; ++code) {
    const int a = _af_alaw2linear(static_cast<unsigned char>(code));
    const int viaU = _af_ulaw2linear(alaw2ulaw(static_cast<unsigned char>(code)));
    // The tolerance follows the level, an eighth of it, with a floor of 16 for quiet codes: 32256
    // may move by 4032, but 8 by 16.
    EXPECT_LE(std::abs(viaU - a), std::max(16, std::abs(a) / 8)) << "A-law code " << code;
    const int u = _af_ulaw2linear(static_cast<unsigned char>(code));
    const int viaA = _af_alaw2linear(ulaw2alaw(static_cast<unsigned char>(code)));
    EXPECT_LE(std::abs(viaA - u), std::max(16, std::abs(u) / 8)) << "µ-law code " << code;
  }
}

TEST(G711, SearchFindsTheFirstEntryNotBelow) {
  const short table[] = {10, 20, 30};
  EXPECT_EQ(search(5, table, 3), 0);
  EXPECT_EQ(search(10, table, 3), 0);
  EXPECT_EQ(search(11, table, 3), 1);
  EXPECT_EQ(search(30, table, 3), 2);
  // A result equal to the table's size means that no entry is large enough, so it must not be used
  // as an index unchecked.
  EXPECT_EQ(search(31, table, 3), 3);
}

}  // namespace
}  // namespace media

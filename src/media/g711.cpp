/*
 * Converts 16-bit samples to 8-bit G.711 codes and back, in A-law or µ-law, and codes of one law
 * to the other. The encoders split a magnitude into a segment, found by segmentOf, and four bits
 * within it, so the step grows with loudness; the decoders rebuild a value in the middle of that
 * step. No state is kept between samples.
 */
#include "media/g711.h"

#include <algorithm>
#include <bit>

namespace media {
namespace {

constexpr int kSignBit = 0x80;
constexpr int kQuantMask = 0x0F;
constexpr int kSegShift = 4;
constexpr int kSegMask = 0x70;
constexpr int kSegments = 8;
constexpr int kUlawBias = 0x84;

// G.711 Table 3 and Table 4 (µ-law to A-law and back), indexed by the code's magnitude bits.
constexpr unsigned char kU2A[128] = {
    1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   10,  11,
    12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  27,  29,  31,  33,  34,
    35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  46,  48,  49,  50,  51,  52,  53,  54,  55,
    56,  57,  58,  59,  60,  61,  62,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
    76,  77,  78,  79,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,
    115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128};

constexpr unsigned char kA2U[128] = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,
    27,  28,  29,  30,  31,  32,  32,  33,  33,  34,  34,  35,  35,  36,  37,  38,  39,  40,  41,
    42,  43,  44,  45,  46,  47,  48,  48,  49,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,
    59,  60,  61,  62,  63,  64,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,
    77,  78,  79,  80,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
    114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

// The segment ends are 0xFF, 0x1FF, ... 0x7FFF: segment n holds magnitudes below 2^(n + 8), so
// the bit width gives what search() over that table would.
int segmentOf(int magnitude) {
  // 255 is 8 bits wide and gives 0, 256 gives 1 and 32767 gives 7; 32768 gives 8, which the
  // encoders treat as out of range.
  return std::max(0, static_cast<int>(std::bit_width(static_cast<unsigned>(magnitude))) - 8);
}

}  // namespace

int search(int value, const short* table, int size) {
  for (int i = 0; i < size; ++i) {
    if (value <= table[i]) return i;
  }
  return size;
}

unsigned char _af_linear2alaw(int sample) {
  // Both masks flip every other bit, as A-law requires; 0xD5 also sets the sign bit, which marks
  // samples from 0 up.
  int mask = 0xD5;
  if (sample < 0) {
    mask = 0x55;
    // The extra -1 maps -1 to 0 and -32768 to 32767, so the lowest 16-bit sample still falls in
    // segment 7.
    sample = -sample - 1;
  }
  const int seg = segmentOf(sample);
  if (seg >= kSegments) return static_cast<unsigned char>(0x7F ^ mask);
  int code = seg << kSegShift;
  // Segments 0 and 1 share a step of 16. For 1000, seg is 2 and the low bits are 15, so code is
  // 0x2F and the result 0xFA.
  code |= (seg < 2 ? sample >> 4 : sample >> (seg + 3)) & kQuantMask;
  return static_cast<unsigned char>(code ^ mask);
}

short _af_alaw2linear(unsigned char code) {
  const int a = code ^ 0x55;
  int t = (a & kQuantMask) << 4;
  const int seg = (a & kSegMask) >> kSegShift;
  switch (seg) {
    case 0:
      t += 8;
      break;
    case 1:
      t += 0x108;
      break;
    default:
      // 0x108 is the implied leading bit (0x100) plus half a step (8): 0xFA gives 240 + 264 = 504,
      // shifted once to 1008.
      t += 0x108;
      t <<= seg - 1;
  }
  return static_cast<short>((a & kSignBit) ? t : -t);
}

unsigned char _af_linear2ulaw(int sample) {
  int mask = 0xFF;
  if (sample < 0) {
    sample = kUlawBias - sample;
    mask = 0x7F;
  } else {
    sample += kUlawBias;
  }
  const int seg = segmentOf(sample);
  // The bias lifts samples above 32635 past 32767, so they end here with the loudest code.
  if (seg >= kSegments) return static_cast<unsigned char>(0x7F ^ mask);
  // 1000 becomes 1132 with the bias: seg 3, low bits 1, code 0x31, result 0xCE.
  const int code = (seg << kSegShift) | ((sample >> (seg + 3)) & kQuantMask);
  return static_cast<unsigned char>(code ^ mask);
}

short _af_ulaw2linear(unsigned char code) {
  const int u = ~code & 0xFF;
  int t = ((u & kQuantMask) << 3) + kUlawBias;
  t <<= (u & kSegMask) >> kSegShift;
  // 0xCE gives u = 0x31 and t = 140 << 3 = 1120, which is 988 once the bias is taken off.
  return static_cast<short>((u & kSignBit) ? kUlawBias - t : t - kUlawBias);
}

unsigned char alaw2ulaw(unsigned char code) {
  // XOR with the mask for the code's sign clears the top bit, so the index stays within 0 to 127.
  return (code & 0x80) ? static_cast<unsigned char>(0xFF ^ kA2U[code ^ 0xD5])
                       : static_cast<unsigned char>(0x7F ^ kA2U[code ^ 0x55]);
}

unsigned char ulaw2alaw(unsigned char code) {
  // The entries of kU2A count from 1, so 1 is taken off before the A-law mask goes on.
  return (code & 0x80) ? static_cast<unsigned char>(0xD5 ^ (kU2A[0xFF ^ code] - 1))
                       : static_cast<unsigned char>(0x55 ^ (kU2A[0x7F ^ code] - 1));
}

void G711Encoder(const short* pcm, char* out, int samples, int law) {
  if (law == 0) {
    for (int i = 0; i < samples; ++i) out[i] = static_cast<char>(_af_linear2alaw(pcm[i]));
  } else {
    for (int i = 0; i < samples; ++i) out[i] = static_cast<char>(_af_linear2ulaw(pcm[i]));
  }
}

void G711Decoder(short* pcm, const char* in, int samples, int law) {
  if (law == 0) {
    for (int i = 0; i < samples; ++i) pcm[i] = _af_alaw2linear(static_cast<unsigned char>(in[i]));
  } else {
    for (int i = 0; i < samples; ++i) pcm[i] = _af_ulaw2linear(static_cast<unsigned char>(in[i]));
  }
}

}  // namespace media

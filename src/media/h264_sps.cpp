/*
 * Walks the bits of a sequence parameter set to reach the coded picture size. u reads fixed-width
 * fields, Ue and Se build variable-length ones on it, and h264_decode_seq_parameter_set calls them
 * in stream order through one shared bit position. Unwanted fields must still be read, since their
 * length decides where the next one begins. A failed read puts the position past the end and later
 * reads keep it there, which lets the decoder delay its check.
 */
#include "media/h264_sps.h"

namespace media {
namespace {

// Position len * 8 is still valid: it means that the last bit was consumed. One past it marks
// failure.
bool exhausted(int len, const int* pos) { return *pos > len * 8; }

void markExhausted(int len, int* pos) { *pos = len * 8 + 1; }

// Reads and drops one scaling list; false when its deltas are out of range.
bool skipScalingList(const unsigned char* buf, int len, int* pos, int size) {
  int lastScale = 8;
  int nextScale = 8;
  for (int j = 0; j < size; ++j) {
    if (nextScale != 0) {
      const int delta = Se(buf, len, pos);
      if (exhausted(len, pos) || delta < -128 || delta > 127) return false;
      // Adding 256 keeps the sum from going negative. From 8, a delta of -8 gives 0, after which
      // the list codes no more deltas.
      nextScale = (lastScale + delta + 256) % 256;
    }
    if (nextScale != 0) lastScale = nextScale;
  }
  return true;
}

}  // namespace

unsigned u(int bits, const unsigned char* buf, int len, int* pos) {
  if (bits < 0 || bits > 32 || *pos < 0 || exhausted(len, pos) ||
      static_cast<long long>(*pos) + bits > static_cast<long long>(len) * 8) {
    markExhausted(len, pos);
    return 0;
  }
  unsigned value = 0;
  for (int i = 0; i < bits; ++i, ++*pos) {
    value = (value << 1) | ((buf[*pos / 8] >> (7 - *pos % 8)) & 1u);
  }
  return value;
}

unsigned Ue(const unsigned char* buf, int len, int* pos) {
  int zeros = 0;
  for (;;) {
    if (*pos < 0 || *pos >= len * 8 || zeros > 31) {
      markExhausted(len, pos);
      return 0;
    }
    if (u(1, buf, len, pos)) break;
    ++zeros;
  }
  // Bits 00101: two zeros, the 1, then suffix 01 give 3 + 1 = 4.
  const unsigned rest = u(zeros, buf, len, pos);
  return exhausted(len, pos) ? 0 : static_cast<unsigned>((1ull << zeros) - 1 + rest);
}

int Se(const unsigned char* buf, int len, int* pos) {
  const unsigned k = Ue(buf, len, pos);
  // Odd codes are positive, even ones zero or negative: 1, 2, 3, 4 become 1, -1, 2, -2.
  return (k & 1) ? static_cast<int>((k + 1) / 2) : -static_cast<int>(k / 2);
}

bool h264_decode_seq_parameter_set(const unsigned char* buf, int len, int* width, int* height) {
  if (!buf || len <= 0) return false;
  int pos = 0;
  u(1, buf, len, &pos);  // forbidden_zero_bit
  u(2, buf, len, &pos);  // nal_ref_idc
  if (u(5, buf, len, &pos) != 7) return false;
  const unsigned profileIdc = u(8, buf, len, &pos);
  u(8, buf, len, &pos);  // constraint flags and reserved bits
  u(8, buf, len, &pos);  // level_idc
  Ue(buf, len, &pos);    // seq_parameter_set_id
  if (profileIdc == 100 || profileIdc == 110 || profileIdc == 122 || profileIdc == 144) {
    const unsigned chromaFormatIdc = Ue(buf, len, &pos);
    if (chromaFormatIdc == 3) u(1, buf, len, &pos);  // separate_colour_plane_flag
    Ue(buf, len, &pos);                              // bit_depth_luma_minus8
    Ue(buf, len, &pos);                              // bit_depth_chroma_minus8
    u(1, buf, len, &pos);                            // qpprime_y_zero_transform_bypass_flag
    if (u(1, buf, len, &pos)) {                      // seq_scaling_matrix_present_flag
      const int lists = chromaFormatIdc == 3 ? 12 : 8;
      for (int i = 0; i < lists; ++i) {
        // The first six lists are 4x4 with 16 entries, the rest 8x8 with 64.
        if (u(1, buf, len, &pos) && !skipScalingList(buf, len, &pos, i < 6 ? 16 : 64)) {
          return false;
        }
      }
    }
  }
  Ue(buf, len, &pos);  // log2_max_frame_num_minus4
  const unsigned picOrderCntType = Ue(buf, len, &pos);
  if (picOrderCntType == 0) {
    Ue(buf, len, &pos);  // log2_max_pic_order_cnt_lsb_minus4
  } else if (picOrderCntType == 1) {
    u(1, buf, len, &pos);  // delta_pic_order_always_zero_flag
    Se(buf, len, &pos);
    Se(buf, len, &pos);
    const unsigned cycle = Ue(buf, len, &pos);
    if (cycle > 255) return false;
    for (unsigned i = 0; i < cycle && !exhausted(len, &pos); ++i) Se(buf, len, &pos);
  }
  Ue(buf, len, &pos);    // max_num_ref_frames
  u(1, buf, len, &pos);  // gaps_in_frame_num_value_allowed_flag
  const unsigned widthInMbs = Ue(buf, len, &pos) + 1;
  const unsigned heightInMapUnits = Ue(buf, len, &pos) + 1;
  // A size field that failed to read became 0 + 1 and would pass the limits, so exhaustion is
  // tested as well. The limit of 1024 macroblocks is 16384 pixels; 120 give 1920. The outputs stay
  // untouched on failure.
  if (exhausted(len, &pos) || widthInMbs > 1024 || heightInMapUnits > 1024) return false;
  *width = static_cast<int>(16 * widthInMbs);
  *height = static_cast<int>(16 * heightInMapUnits);
  return true;
}

}  // namespace media

/*
 * Reads picture sizes out of H.264 sequence parameter sets, taken from an encoder's stream or
 * written here bit by bit. The hand-written ones can hold what a test needs, such as scaling lists
 * or a delta out of range. Sets cut off at each possible length and single codes read back then
 * check how the readers behave at the end of their input.
 */
#include "media/h264_sps.h"

#include <gtest/gtest.h>

#include <vector>

#include "stream_fixtures.h"

namespace media {
namespace {

// Writes parameter-set bits the way an encoder does.
class BitWriter {
 public:
  void bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) push((value >> i) & 1);
  }
  // Writes value + 1 in binary behind one zero fewer than it has digits: 7 becomes 1000 behind
  // three zeros, and 0 is the single bit 1.
  void ue(unsigned value) {
    const unsigned code = value + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    bits(0, length);
    bits(code, length + 1);
  }
  // Signed values take turns in the unsigned codes: 1, -1, 2, -2 become 1, 2, 3, 4, so 5 is
  // written as 9 and -6 as 12.
  void se(int value) { ue(value > 0 ? 2 * value - 1 : -2 * value); }
  // Works on a copy, so the writer can go on afterwards. The stop bit goes into the first free bit
  // of the last byte, or into a new byte when that one is full.
  std::vector<unsigned char> bytes() const {
    auto out = bytes_;
    if (used_)
      out.back() = static_cast<unsigned char>(out.back() | (0x80 >> used_));  // stop bit
    else
      out.push_back(0x80);
    return out;
  }

 private:
  void push(unsigned bit) {
    if (used_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<unsigned char>(bytes_.back() | (bit << (7 - used_)));
    used_ = (used_ + 1) % 8;
  }
  std::vector<unsigned char> bytes_;
  // Bits taken in the last byte; 0 means that the next bit opens a new one.
  int used_ = 0;
};

// A high-profile parameter set; scalingDelta goes into the first of two scaling lists.
std::vector<unsigned char> highProfileSps(int widthMbs, int heightMbs, int scalingDelta) {
  BitWriter w;
  w.bits(0x67, 8);  // NAL header, type 7
  w.bits(100, 8);   // profile_idc: high
  w.bits(0, 8);
  w.bits(40, 8);  // level
  w.ue(0);        // seq_parameter_set_id
  w.ue(1);        // chroma_format_idc 4:2:0
  w.ue(0);
  w.ue(0);
  w.bits(0, 1);
  w.bits(1, 1);  // seq_scaling_matrix_present_flag
  for (int i = 0; i < 8; ++i) {
    // Lists 0 to 5 have 16 entries and the last two have 64, so this picks one of each length.
    // Both begin with scalingDelta. The scale starts from 8, so a delta of -8 would bring it to 0
    // and end the list early, while the loop below would still write its codes.
    const bool present = i == 0 || i == 6;
    w.bits(present, 1);
    if (!present) continue;
    w.se(scalingDelta);  // first delta, then the list continues unchanged
    for (int j = 1; j < (i < 6 ? 16 : 64); ++j) w.se(0);
  }
  w.ue(0);  // log2_max_frame_num_minus4
  w.ue(0);  // pic_order_cnt_type
  w.ue(0);
  w.ue(1);  // max_num_ref_frames
  w.bits(0, 1);
  w.ue(widthMbs - 1);
  w.ue(heightMbs - 1);
  w.bits(1, 1);  // frame_mbs_only_flag
  return w.bytes();
}

std::vector<unsigned char> nalUnit(const std::vector<uint8_t>& stream, int type) {
  const auto offsets = testing::nalUnitOffsets(stream);
  for (size_t i = 0; i < offsets.size(); ++i) {
    // The first unit of the wanted type is returned; with none in the stream the result is empty.
    if ((stream[offsets[i]] & 0x1f) != type) continue;
    size_t end = i + 1 < offsets.size() ? offsets[i + 1] - 3 : stream.size();
    while (end > offsets[i] && stream[end - 1] == 0) --end;  // a four-byte start code's zero
    return {stream.begin() + static_cast<long>(offsets[i]),
            stream.begin() + static_cast<long>(end)};
  }
  return {};
}

TEST(H264SpsTest, EncodersParameterSets) {
  const auto frames = testing::encodedFrames(640, 480, 1);
  const auto sps = nalUnit(frames[0].bytes, 7);
  const auto pps = nalUnit(frames[0].bytes, 8);
  ASSERT_FALSE(sps.empty());
  int width = 0, height = 0;
  ASSERT_TRUE(
      h264_decode_seq_parameter_set(sps.data(), static_cast<int>(sps.size()), &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_FALSE(
      h264_decode_seq_parameter_set(pps.data(), static_cast<int>(pps.size()), &width, &height));
}

TEST(H264SpsTest, ScalingListsAreRead) {
  const auto sps = highProfileSps(80, 45, 3);
  int width = 0, height = 0;
  ASSERT_TRUE(
      h264_decode_seq_parameter_set(sps.data(), static_cast<int>(sps.size()), &width, &height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  const auto bad = highProfileSps(80, 45, 200);  // a delta outside -128..127
  EXPECT_FALSE(
      h264_decode_seq_parameter_set(bad.data(), static_cast<int>(bad.size()), &width, &height));
}

// A cut-off parameter set either fails or, when the size fields made it in, reads them right;
// it never reads past its end (each copy is exactly sized for the address sanitizer).
TEST(H264SpsTest, ShortParameterSets) {
  const auto frames = testing::encodedFrames(640, 480, 1);
  for (const auto& sps : {nalUnit(frames[0].bytes, 7), highProfileSps(80, 45, 3)}) {
    int fullWidth = 0, fullHeight = 0;
    ASSERT_TRUE(h264_decode_seq_parameter_set(sps.data(), static_cast<int>(sps.size()), &fullWidth,
                                              &fullHeight));
    int failures = 0;
    for (size_t len = 0; len < sps.size(); ++len) {
      const std::vector<unsigned char> cut(sps.begin(), sps.begin() + static_cast<long>(len));
      // Starting at -1 means that a reader which reports success without setting the size fails
      // the comparison.
      int width = -1, height = -1;
      if (h264_decode_seq_parameter_set(cut.data(), static_cast<int>(len), &width, &height)) {
        EXPECT_EQ(width, fullWidth);
        EXPECT_EQ(height, fullHeight);
      } else {
        ++failures;
      }
    }
    // Guards against a reader that accepts almost anything: at least five of the lengths, which
    // start at 0, have to be refused.
    EXPECT_GE(failures, 5);
  }
}

TEST(H264SpsTest, ExpGolombCodes) {
  BitWriter w;
  for (unsigned v : {0u, 1u, 2u, 7u, 254u, 65535u}) w.ue(v);
  for (int v : {0, 1, -1, 5, -6}) w.se(v);
  const auto bytes = w.bytes();
  const int len = static_cast<int>(bytes.size());
  int pos = 0;
  // Each call moves pos past its code, so the reads must come in the order of the writes; one
  // wrong length would spoil all that follow.
  for (unsigned v : {0u, 1u, 2u, 7u, 254u, 65535u}) EXPECT_EQ(Ue(bytes.data(), len, &pos), v);
  for (int v : {0, 1, -1, 5, -6}) EXPECT_EQ(Se(bytes.data(), len, &pos), v);
  EXPECT_LE(pos, len * 8);
  // Only one bit is left for a read of five. The position still moves beyond the end, and that is
  // how a caller can tell that the data ran out.
  pos = len * 8 - 1;
  u(5, bytes.data(), len, &pos);
  EXPECT_GT(pos, len * 8);  // the read did not fit
}

}  // namespace
}  // namespace media

/*
 * Decodes H.264 streams, most of them encoded on the spot, and checks what the decoders leave
 * alone as well as what they write. Buffers are filled with a sentinel byte before a decode, which
 * shows where the writing ended, and a plain libavcodec decode supplies reference pictures. To
 * declare a size its slices don't have, a key frame's sequence parameter set is taken apart into
 * bits, given new dimensions and put back between the other units.
 */
#include "media/h264_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "stream_fixtures.h"

namespace media {
namespace {

using testing::encodedFrames;

constexpr uint8_t kSentinel = 0xA5;

void fillSentinel(YuvPictureBuffer& buffer) {
  std::memset(buffer.data(), kSentinel, buffer.capacity());
}

// With from equal to the capacity the range is empty and the answer is true.
bool untouchedFrom(const YuvPictureBuffer& buffer, size_t from) {
  return std::all_of(buffer.data() + from, buffer.data() + buffer.capacity(),
                     [](uint8_t b) { return b == kSentinel; });
}

// The same packets decoded by libavcodec directly, packed in the shared plane layout.
std::vector<std::vector<uint8_t>> referencePictures(const std::vector<devsim::EncodedFrame>& in) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  // Low delay and a single thread make libavcodec hand out pictures without holding them back. The
  // loop below never drains the decoder with a null packet, so a picture still held at the end
  // would be missing from the result.
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  context->thread_count = 1;
  EXPECT_EQ(avcodec_open2(context, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::vector<uint8_t>> out;
  for (const auto& f : in) {
    // The packet only borrows the bytes: it has no buffer reference, so freeing it leaves the
    // stream with its owner. The cast is needed because the field isn't const.
    packet->data = const_cast<uint8_t*>(f.bytes.data());
    packet->size = static_cast<int>(f.bytes.size());
    avcodec_send_packet(context, packet);
    while (avcodec_receive_frame(context, frame) == 0) {
      const YuvPlaneLayout layout{frame->width, frame->height};
      std::vector<uint8_t> picture;
      for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? layout.chromaWidth() : layout.width;
        const int h = plane ? layout.chromaHeight() : layout.height;
        for (int row = 0; row < h; ++row) {
          // libavcodec may pad its rows, so linesize can exceed the width. Copying w bytes of each
          // row drops the padding, which lets the result be compared with a packed buffer in one
          // memcmp.
          const uint8_t* src = frame->data[plane] + row * frame->linesize[plane];
          picture.insert(picture.end(), src, src + w);
        }
      }
      out.push_back(std::move(picture));
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return out;
}

// The bits of a parameter set, read and copied, with the picture's size changed on the way.
class SpsRewriter {
 public:
  // Takes a unit from its header byte on, without a start code. It must contain a set bit, because
  // the trailing zeros are removed up to the last one, which is then removed too.
  explicit SpsRewriter(const std::vector<uint8_t>& nal) {
    // Without the emulation-prevention bytes.
    for (size_t i = 0; i < nal.size(); ++i) {
      // The test looks at the raw input, where 00 00 03 01 stands for the payload 00 00 01. Left
      // in, the extra byte would shift each field behind it by eight bits.
      if (i >= 2 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
      for (int b = 7; b >= 0; --b) in_.push_back((nal[i] >> b) & 1);
    }
    while (!in_.empty() && !in_.back()) in_.pop_back();
    in_.pop_back();  // the stop bit
  }

  // Sizes are in macroblocks of 16 pixels and must be at least 1. The read position and the output
  // are kept in the object, so one rewriter serves one call: a second would start at the end of
  // the input, where at() throws.
  std::vector<uint8_t> withSize(int widthMbs, int heightMbs) {
    copy(8);  // NAL header
    const unsigned profile = copy(8);
    copy(16);  // constraint flags, level
    copyUe();
    // Sets of these profiles carry chroma format, bit depths and a scaling flag at this point.
    // Skipping them, or reading them for another profile, would put all later fields out of step.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244) {
      // Only chroma format 3, which is 4:4:4, is followed by this extra bit.
      if (copyUe() == 3) copy(1);
      copyUe();
      copyUe();
      copy(1);
      // A set flag would be followed by scaling lists, which this reader doesn't parse, and the
      // size would then be taken from the wrong bits.
      EXPECT_EQ(copy(1), 0u) << "no scaling matrix";
    }
    copyUe();
    // The fields that follow depend on the type: 0 has one more code, 1 has a flag, two offsets
    // and a counted list, and 2 has none.
    const unsigned pocType = copyUe();
    if (pocType == 0) copyUe();
    if (pocType == 1) {
      copy(1);
      copyUe();
      copyUe();
      for (unsigned n = copyUe(); n > 0; --n) copyUe();
    }
    copyUe();
    copy(1);
    // The old dimensions are read only to move past them. The new ones are stored less one, so 4
    // macroblocks are written as 3. Their codes may differ in length from the old ones, which is
    // why the rest is copied bit by bit and not by whole bytes.
    readUe();
    readUe();
    writeUe(unsigned(widthMbs - 1));
    writeUe(unsigned(heightMbs - 1));
    while (at_ < in_.size()) copy(1);
    // Puts back the stop bit that the constructor took off, then fills the last byte with zeros.
    out_.push_back(1);
    while (out_.size() % 8) out_.push_back(0);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < out_.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t b = 0; b < 8; ++b) byte = uint8_t(byte << 1 | out_[i + b]);
      // Restores the emulation-prevention bytes, so that the payload can't imitate a start code:
      // 00 00 01 becomes 00 00 03 01. Looking back at the bytes already written, an inserted 3
      // included, makes the count of zeros start afresh after each insertion.
      if (bytes.size() >= 2 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0 &&
          byte <= 3)
        bytes.push_back(3);
      bytes.push_back(byte);
    }
    return bytes;
  }

 private:
  unsigned read(int n) {
    unsigned value = 0;
    for (int i = 0; i < n; ++i) value = value << 1 | in_.at(at_++);
    return value;
  }
  // Reads an unsigned Exp-Golomb code: count the zeros, skip the one, then read as many bits as
  // there were zeros. 00101 has two zeros and the rest 01, so it gives 3 + 1 = 4.
  unsigned readUe() {
    int zeros = 0;
    while (!in_.at(at_)) ++zeros, ++at_;
    ++at_;
    return (1u << zeros) - 1 + read(zeros);
  }
  void write(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) out_.push_back((value >> i) & 1);
  }
  // The inverse of readUe: value + 1 in binary, led by one zero fewer than it has digits. For 4
  // that is 101 behind two zeros; for 511, the code for 512 macroblocks, it is 19 bits long.
  void writeUe(unsigned value) {
    int length = 0;
    while ((value + 1) >> (length + 1)) ++length;
    write(0, length);
    write(value + 1, length + 1);
  }
  // Passes bits through unchanged and also returns them, so the caller can branch on a field it
  // has just copied.
  unsigned copy(int n) {
    const unsigned value = read(n);
    write(value, n);
    return value;
  }
  unsigned copyUe() {
    const unsigned value = readUe();
    writeUe(value);
    return value;
  }

  std::vector<uint8_t> in_;
  size_t at_ = 0;
  std::vector<uint8_t> out_;
};

// A key frame whose parameter set declares widthMbs x heightMbs macroblocks, its slices those
// of a small picture.
std::vector<uint8_t> keyFrameDeclaring(int widthMbs, int heightMbs) {
  const auto bytes = encodedFrames(64, 64, 1)[0].bytes;
  const auto offsets = testing::nalUnitOffsets(bytes);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < offsets.size(); ++i) {
    // Offsets point behind the start codes, so the next offset less 3 drops a three-byte code. A
    // four-byte code leaves one zero behind, which the loop below trims; a unit's own last byte is
    // never zero, as it holds the stop bit or comes after it.
    const size_t end = i + 1 < offsets.size() ? offsets[i + 1] - 3 : bytes.size();
    std::vector<uint8_t> nal(bytes.begin() + long(offsets[i]), bytes.begin() + long(end));
    while (!nal.empty() && nal.back() == 0) nal.pop_back();
    // Type 7 is the sequence parameter set; other units go through as they are.
    if ((nal[0] & 0x1f) == 7) nal = SpsRewriter(nal).withSize(widthMbs, heightMbs);
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal.begin(), nal.end());
  }
  return out;
}

// A stream that declares 8192 x 8192 pixels (FFmpeg's own limit lets that pass; it refuses
// 16384 x 16384) is refused before pictures of that size are made, 100 MB each; the decoder then
// takes a stream of an ordinary size.
TEST(H264DecoderTest, AStreamDeclaringAHugePictureIsRefused) {
  const auto declared = [](int widthMbs, int heightMbs) {
    const auto frame = keyFrameDeclaring(widthMbs, heightMbs);
    QvH264Decoder decoder;
    auto buffer = YuvPictureBuffer::make();
    int width = 0, height = 0, key = 0;
    const bool shown = decoder.decodeH264Data(frame.data(), buffer.get(), width, height,
                                              int(frame.size()), 1, key);
    return shown ? std::optional(std::pair(width, height)) : std::nullopt;
  };
  // 4 x 4 macroblocks is the stream's true size. That it still decodes shows that rewriting does
  // no damage, so the refusal of 512 x 512 comes from the size alone.
  EXPECT_EQ(declared(4, 4), std::optional(std::pair(64, 64))) << "the rewritten set holds";
  EXPECT_EQ(declared(512, 512), std::nullopt);

  // Here one decoder gets both streams, to show that a refusal doesn't spoil it for the next one.
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  int width = 0, height = 0, key = 0;
  const auto huge = keyFrameDeclaring(512, 512);
  EXPECT_FALSE(
      decoder.decodeH264Data(huge.data(), buffer.get(), width, height, int(huge.size()), 1, key));
  const auto frames = encodedFrames(640, 360, 1);
  EXPECT_TRUE(decoder.decodeH264Data(frames[0].bytes.data(), buffer.get(), width, height,
                                     int(frames[0].bytes.size()), 1, key));
  EXPECT_EQ(std::pair(width, height), std::pair(640, 360));
}

TEST(H264DecoderTest, KeyFrameThenPredictedFrame) {
  const auto frames = encodedFrames(640, 360, 2);
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  // key starts at -1, so the 1 and the 0 expected below must both come from the decoder.
  int width = 0, height = 0, key = -1;
  ASSERT_TRUE(decoder.decodeH264Data(frames[0].bytes.data(), buffer.get(), width, height,
                                     static_cast<int>(frames[0].bytes.size()), 1, key));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
  EXPECT_EQ(key, 1);
  ASSERT_TRUE(decoder.decodeH264Data(frames[1].bytes.data(), buffer.get(), width, height,
                                     static_cast<int>(frames[1].bytes.size()), 1, key));
  EXPECT_EQ(key, 0);
}

TEST(H264DecoderTest, PicturesMatchLibavcodec) {
  const auto frames = encodedFrames(640, 360, 35);  // across the second key frame
  const auto reference = referencePictures(frames);
  // One picture for each packet is what lets index i below stand for the same picture in both
  // lists.
  ASSERT_EQ(reference.size(), frames.size());
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  for (size_t i = 0; i < frames.size(); ++i) {
    int width = 0, height = 0, key = 0;
    ASSERT_TRUE(decoder.decodeH264Data(frames[i].bytes.data(), buffer.get(), width, height,
                                       static_cast<int>(frames[i].bytes.size()), 1, key));
    EXPECT_EQ(key, frames[i].keyFrame ? 1 : 0) << i;
    // Only the reference's length is compared, since the buffer can be larger than the picture.
    ASSERT_EQ(0, std::memcmp(buffer->data(), reference[i].data(), reference[i].size())) << i;
  }
}

TEST(H264DecoderTest, NoPictureLeavesEverythingAsItWas) {
  const auto frames = encodedFrames(640, 360, 1);
  const auto nals = testing::nalUnitOffsets(frames[0].bytes);
  // Only the parameter sets, without the picture's slices.
  size_t sliceStart = 0;
  for (size_t offset : nals) {
    // Type 5 is a slice of a key frame. Stepping back 3 bytes from its header cuts the input in
    // front of its start code.
    if ((frames[0].bytes[offset] & 0x1f) == 5) {
      sliceStart = offset - 3;
      break;
    }
  }
  // If no such slice were found, the length would stay 0 and the decode below would prove nothing.
  ASSERT_GT(sliceStart, 0u);
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  fillSentinel(*buffer);
  // -7 is neither a size nor a key flag, so any write to these would show.
  int width = -7, height = -7, key = -7;
  EXPECT_FALSE(decoder.decodeH264Data(frames[0].bytes.data(), buffer.get(), width, height,
                                      static_cast<int>(sliceStart), 1, key));
  const uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(
      decoder.decodeH264Data(garbage, buffer.get(), width, height, sizeof garbage, 1, key));
  EXPECT_EQ(width, -7);
  EXPECT_EQ(height, -7);
  EXPECT_EQ(key, -7);
  EXPECT_TRUE(untouchedFrom(*buffer, 0));
}

TEST(H264DecoderTest, WithoutCopyOnlyTheSizeIsReported) {
  const auto frames = encodedFrames(640, 360, 1);
  H264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  fillSentinel(*buffer);
  int width = 0, height = 0;
  ASSERT_TRUE(decoder.decodeH264Data(frames[0].bytes.data(), buffer.get(), width, height,
                                     static_cast<int>(frames[0].bytes.size()), 0));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 360);
  EXPECT_TRUE(untouchedFrom(*buffer, 0));
}

// The stored size and the bytes written, for pictures up to and beyond the buffer's size.
TEST(H264DecoderTest, PicturesStayInsideTheBuffer) {
  struct Case {
    int width, height;  // of the stream
    int bufferWidth, bufferHeight;
    int storedWidth, storedHeight;
  };
  // Scaling down keeps the proportions, and the tighter side decides: 1280 x 720 into 640 x 480
  // needs factors 2 and 1.5, so both sides are halved to 640 x 360. A picture smaller than the
  // buffer isn't enlarged.
  const Case cases[] = {
      {1280, 720, 1920, 1080, 1280, 720},  // exactly 1,382,400 bytes written
      {1920, 1080, 1280, 720, 1280, 720},  // scaled down to fit
      {1280, 720, 640, 480, 640, 360},
      {640, 360, 1280, 720, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " into " << c.bufferWidth
                                      << "x" << c.bufferHeight);
    const auto frames = encodedFrames(c.width, c.height, 2);
    auto buffer = YuvPictureBuffer::make(c.bufferWidth, c.bufferHeight);
    fillSentinel(*buffer);
    QvH264Decoder decoder;
    int width = 0, height = 0, key = 0;
    for (const auto& frame : frames) {
      ASSERT_TRUE(decoder.decodeH264Data(frame.bytes.data(), buffer.get(), width, height,
                                         static_cast<int>(frame.bytes.size()), 1, key));
    }
    EXPECT_EQ(width, c.storedWidth);
    EXPECT_EQ(height, c.storedHeight);
    const size_t written = YuvPlaneLayout{width, height}.totalSize();
    EXPECT_TRUE(untouchedFrom(*buffer, written));
    // Together with the line above this pins the end of the writing to the byte: the picture's
    // last byte must differ from the sentinel and all behind it must still hold it.
    EXPECT_FALSE(untouchedFrom(*buffer, written - 1));
  }
}

TEST(H264DecoderTest, ReInitStartsAFreshDecoder) {
  const auto frames = encodedFrames(640, 360, 3);
  H264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  int width = 0, height = 0;
  ASSERT_TRUE(decoder.decodeH264Data(frames[0].bytes.data(), buffer.get(), width, height,
                                     static_cast<int>(frames[0].bytes.size()), 1));
  EXPECT_FALSE(decoder.isSizeChanged(640, 360));
  EXPECT_TRUE(decoder.isSizeChanged(1280, 720));
  ASSERT_TRUE(decoder.reInitDecoder(0, 0));
  // The size that matched just before counts as changed again, so the new decoder doesn't keep the
  // old one's.
  EXPECT_TRUE(decoder.isSizeChanged(640, 360));
  // Without its key frame the new decoder has nothing to show for a predicted frame.
  EXPECT_FALSE(decoder.decodeH264Data(frames[2].bytes.data(), buffer.get(), width, height,
                                      static_cast<int>(frames[2].bytes.size()), 1));
  EXPECT_TRUE(decoder.decodeH264Data(frames[0].bytes.data(), buffer.get(), width, height,
                                     static_cast<int>(frames[0].bytes.size()), 1));
}

// A lossless 4:4:4 stream: a luma ramp, flat chroma.
std::vector<uint8_t> yuv444KeyFrame(int w, int h) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = w;
  context->height = h;
  context->time_base = {1, 15};
  context->pix_fmt = AV_PIX_FMT_YUV444P;
  av_opt_set(context->priv_data, "preset", "ultrafast", 0);
  // A quantiser of 0 makes x264 lossless, so the ramp can be checked sample by sample after
  // decoding.
  av_opt_set(context->priv_data, "x264-params", "qp=0:log=-1", 0);
  EXPECT_EQ(avcodec_open2(context, codec, nullptr), 0);
  AVFrame* frame = av_frame_alloc();
  frame->width = w;
  frame->height = h;
  frame->format = AV_PIX_FMT_YUV444P;
  av_frame_get_buffer(frame, 0);
  for (int y = 0; y < h; ++y) {
    // The sum is cut to a byte. For 64 x 32 it ends at 63 + 31 = 94; once w + h exceeds 257 the
    // ramp would wrap round to 0.
    for (int x = 0; x < w; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + y);
    std::memset(frame->data[1] + y * frame->linesize[1], 128, w);
    std::memset(frame->data[2] + y * frame->linesize[2], 128, w);
  }
  frame->pts = 0;
  avcodec_send_frame(context, frame);
  // A null frame tells the encoder that no more input comes. Without it the encoder could keep the
  // only picture back and the loop below would find no packet.
  avcodec_send_frame(context, nullptr);
  std::vector<uint8_t> bytes;
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(context, packet) == 0) {
    bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return bytes;
}

TEST(H264DecoderTest, OtherPixelFormatsAreConvertedTo420) {
  const auto bytes = yuv444KeyFrame(64, 32);
  ASSERT_FALSE(bytes.empty());
  QvH264Decoder decoder;
  auto buffer = YuvPictureBuffer::make();
  fillSentinel(*buffer);
  int width = 0, height = 0, key = 0;
  ASSERT_TRUE(decoder.decodeH264Data(bytes.data(), buffer.get(), width, height,
                                     static_cast<int>(bytes.size()), 1, key));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 32);
  const YuvPlaneLayout layout{64, 32};
  for (int y = 0; y < 32; ++y) {
    // Rows lie packed at the picture's width, whatever the buffer was made for. The margin of 1
    // leaves room for rounding in the conversion.
    for (int x = 0; x < 64; ++x) ASSERT_NEAR(buffer->data()[y * 64 + x], x + y, 1) << x << "," << y;
  }
  // Both chroma planes follow the luma without a gap, so one range covers them: bytes 2048 to 3071
  // for this size.
  for (size_t i = layout.uOffset(); i < layout.totalSize(); ++i) {
    ASSERT_NEAR(buffer->data()[i], 128, 1) << i;
  }
  EXPECT_TRUE(untouchedFrom(*buffer, layout.totalSize()));
}

}  // namespace
}  // namespace media

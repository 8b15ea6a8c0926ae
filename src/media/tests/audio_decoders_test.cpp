/*
 * Checks the AAC and ADPCM decoders on stereo packets made on the spot by FFmpeg's encoders, and
 * on input they must refuse. The helper puts a tone on the left channel and silence on the right,
 * so a test can tell from the decoded sound which channel a sample came from. The AAC packets come
 * out raw, and the test puts an ADTS header before each one; the ADPCM packets go to the decoder
 * as they are.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstring>
#include <stdexcept>

#include "media/aac_decoder.h"
#include "media/adpcm_decoder.h"
#include "media/tests/audio_test_support.h"

namespace media {
namespace {

// Encodes planar 16-bit or float channels with one of FFmpeg's encoders; returns the packets.
std::vector<std::vector<uint8_t>> encodeStereo(AVCodecID id, AVSampleFormat format, int frames,
                                               int blockAlign = 0) {
  const AVCodec* codec = avcodec_find_encoder(id);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->sample_fmt = format;
  c->sample_rate = 8000;
  av_channel_layout_default(&c->ch_layout, 2);
  c->bit_rate = 48000;
  if (blockAlign) c->block_align = blockAlign;
  EXPECT_EQ(avcodec_open2(c, codec, nullptr), 0);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  std::vector<std::vector<uint8_t>> packets;
  // The encoder sets its frame size when it is opened, so this can't be read any earlier.
  const int n = c->frame_size;
  const auto left = testing::tone(n * frames);
  auto take = [&] {
    // One frame may yield no packet or several, so this takes packets until the encoder has no
    // more to give.
    while (avcodec_receive_packet(c, packet) == 0) {
      packets.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  };
  for (int f = 0; f < frames; ++f) {
    frame->format = format;
    frame->nb_samples = n;
    av_channel_layout_default(&frame->ch_layout, 2);
    // The buffer is sized from the format, sample count and layout, so those three must be set
    // first.
    av_frame_get_buffer(frame, 0);
    for (int i = 0; i < n; ++i) {
      const int16_t s = left[f * n + i];
      if (format == AV_SAMPLE_FMT_FLTP) {
        // Planar float samples run from -1 to 1, so 16-bit values are divided by 32,768.
        reinterpret_cast<float*>(frame->data[0])[i] = s / 32768.0f;
        reinterpret_cast<float*>(frame->data[1])[i] = 0;
      } else {
        reinterpret_cast<int16_t*>(frame->data[0])[i] = s;
        reinterpret_cast<int16_t*>(frame->data[1])[i] = 0;
      }
    }
    avcodec_send_frame(c, frame);
    // Drops this frame's buffer and clears its fields, which is why they are set afresh on every
    // pass.
    av_frame_unref(frame);
    take();
  }
  // A null frame tells the encoder that the input has ended, and the packets it was still holding
  // come out.
  avcodec_send_frame(c, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&c);
  return packets;
}

TEST(AACDecoder, StereoGivesOneChannelsCountAndWritesNothing) {
  const auto packets = encodeStereo(AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP, 4);
  AACDecoder decoder;
  // The fill pattern shows up any write: a single changed sample fails the check at the end.
  std::vector<int16_t> out(4096, 0x5A5A);
  int decoded = 0;
  for (const auto& raw : packets) {
    // ADTS for two channels (channel configuration 2).
    const int length = static_cast<int>(raw.size()) + 7;
    std::vector<uint8_t> p = {0xFF,
                              0xF1,
                              0x6C,
                              static_cast<uint8_t>(0x80 + (length >> 11)),
                              static_cast<uint8_t>((length >> 3) & 0xFF),
                              static_cast<uint8_t>(((length & 7) << 5) + 0x1F),
                              0xFC};
    p.insert(p.end(), raw.begin(), raw.end());
    const int n = decoder.decodeAACData(p.data(), out.data(), static_cast<int>(p.size()));
    if (n > 0) {
      // The count is in bytes: 1,024 samples of two bytes for one channel, where both channels
      // would make 4,096.
      EXPECT_EQ(n, 2 * 1024);
      ++decoded;
    }
  }
  // Without this the untouched buffer would prove nothing, as it would also pass if no packet had
  // decoded.
  EXPECT_GT(decoded, 0);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0x5A5A; }));
}

TEST(AACDecoder, DamagedPacketIsAnErrorNotAnExit) {
  AACDecoder decoder;
  // Begins with the ADTS sync bits, and its length field reads 8 although 9 bytes are given.
  const uint8_t junk[] = {0xFF, 0xF1, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05};
  int16_t out[4096];
  EXPECT_EQ(decoder.decodeAACData(junk, out, sizeof junk), -1);
}

TEST(AdpcmDecoder, EveryChannelComesFromItsOwnPlane) {
  const auto packets = encodeStereo(AV_CODEC_ID_ADPCM_IMA_WAV, AV_SAMPLE_FMT_S16P, 6);
  ASSERT_FALSE(packets.empty());
  adpcmDecoder decoder(2, 4);
  std::vector<int16_t> interleaved;
  std::vector<char> out(65536);
  for (const auto& p : packets) {
    const int n = decoder.audio_decode_example(reinterpret_cast<const char*>(p.data()),
                                               static_cast<int>(p.size()), out.data());
    ASSERT_GT(n, 0);
    const auto* s = reinterpret_cast<const int16_t*>(out.data());
    interleaved.insert(interleaved.end(), s, s + n / 2);
  }
  std::vector<int16_t> left, right;
  // Samples alternate left, right; the bound i + 1 keeps the pair inside the vector.
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    left.push_back(interleaved[i]);
    right.push_back(interleaved[i + 1]);
  }
  // A sine of amplitude 8,000 has an RMS of about 5,657, well above 3,000. Swapped planes, or the
  // left plane used for both channels, would fail one of the two checks.
  EXPECT_GT(testing::rms(left.data(), left.size()), 3000);
  EXPECT_LT(testing::rms(right.data(), right.size()), 100);
}

TEST(AdpcmDecoder, LayoutTheCodecRefusesThrows) {
  EXPECT_THROW(adpcmDecoder(1, 9), std::runtime_error);
}

}  // namespace
}  // namespace media

/*
 * Decodes one IMA ADPCM block per call through a single long-lived codec context and writes the
 * samples to the caller's buffer, interleaving the channels when the decoder returns them in
 * separate planes.
 */
#include "media/adpcm_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "media/open_decoder.h"
#include "platform/dlog.h"

namespace media {

adpcmDecoder::adpcmDecoder(int channels, int bitsPerSample)
    : context_(openDecoder(AV_CODEC_ID_ADPCM_IMA_WAV, [&](AVCodecContext& c) {
        av_channel_layout_default(&c.ch_layout, channels);
        c.bits_per_coded_sample = bitsPerSample;
        c.sample_rate = 8000;
      })) {
  packet_ = av_packet_alloc();
  if (!packet_) {
    release();
    throw std::runtime_error("Could not allocate audio packet");
  }
}

adpcmDecoder::~adpcmDecoder() { release(); }

void adpcmDecoder::release() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

int adpcmDecoder::audio_decode_example(const char* in, int len, char* out) {
  packet_->data = reinterpret_cast<uint8_t*>(const_cast<char*>(in));
  packet_->size = len;
  // The frame is allocated on the first call and then reused; if that fails, the next call tries
  // again.
  if (!frame_ && !(frame_ = av_frame_alloc())) {
    DLOG("Could not allocate audio frame");
    return -1;
  }
  const int sent = avcodec_send_packet(context_, packet_);
  // The packet only borrows the input, so this frees nothing of the caller's.
  av_packet_unref(packet_);
  if (sent < 0) {
    DLOG("Error while decoding");
    return -1;
  }
  if (avcodec_receive_frame(context_, frame_) < 0) return -1;
  const auto format = static_cast<AVSampleFormat>(frame_->format);
  const int channels = frame_->ch_layout.nb_channels;
  // Alignment 1 means no padding: 505 mono 16-bit samples give 1010 bytes. out comes without a
  // size, so the caller must provide room for the whole block.
  const int size = av_samples_get_buffer_size(nullptr, channels, frame_->nb_samples, format, 1);
  if (size < 0) {
    DLOG("Failed to calculate data size");
    av_frame_unref(frame_);
    return -1;
  }
  if (av_sample_fmt_is_planar(format) && channels > 1) {
    // Each channel has its own plane: interleave them.
    const int bytes = av_get_bytes_per_sample(format);
    for (int i = 0; i < frame_->nb_samples; ++i) {
      for (int ch = 0; ch < channels; ++ch) {
        // With two channels of 2-byte samples, sample 3 of channel 1 moves from offset 6 in its
        // plane to (3 * 2 + 1) * 2 = 14 in out.
        std::memcpy(out + (i * channels + ch) * bytes, frame_->extended_data[ch] + i * bytes,
                    static_cast<size_t>(bytes));
      }
    }
  } else {
    // Packed or single-channel data is already in output order.
    std::memcpy(out, frame_->data[0], static_cast<size_t>(size));
  }
  av_frame_unref(frame_);
  return size;
}

}  // namespace media

/*
 * Turns one AAC packet per call into 16-bit samples, reusing one codec context, packet and frame
 * so that decoder state carries over between calls.
 */
#include "media/aac_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "media/open_decoder.h"
#include "platform/dlog.h"

namespace media {

AACDecoder::AACDecoder() : context_(openDecoder(AV_CODEC_ID_AAC)) {
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_) {
    // The destructor does not run when a constructor throws, so what was allocated is freed here.
    release();
    throw std::runtime_error("Could not allocate audio packet or frame");
  }
}

AACDecoder::~AACDecoder() { release(); }

void AACDecoder::release() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
}

int AACDecoder::decodeAACData(const void* in, void* out, int len) {
  packet_->data = static_cast<uint8_t*>(const_cast<void*>(in));
  packet_->size = len;
  const int sent = avcodec_send_packet(context_, packet_);
  // The packet only borrows the caller's data, so this clears the pointers without freeing it.
  av_packet_unref(packet_);
  if (sent < 0) {
    DLOG("Error while decoding");
    return -1;
  }
  if (avcodec_receive_frame(context_, frame_) < 0) return -1;
  const int samples = frame_->nb_samples;
  if (frame_->ch_layout.nb_channels == 1 && frame_->format == AV_SAMPLE_FMT_FLTP) {
    const auto* src = reinterpret_cast<const float*>(frame_->data[0]);
    auto* dst = static_cast<int16_t*>(out);
    for (int i = 0; i < samples; ++i) {
      // Unclamped, 1.2 would give 39320, beyond int16_t; clamped, it gives 32767.
      dst[i] = static_cast<int16_t>(std::clamp(src[i], -1.0f, 1.0f) * 32767.0f);
    }
  }
  av_frame_unref(frame_);
  return 2 * samples;
}

}  // namespace media

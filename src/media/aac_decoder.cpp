#include "media/aac_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/dlog.h"

namespace media {

AACDecoder::AACDecoder() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  if (!codec) throw std::runtime_error("Codec not found");
  context_ = avcodec_alloc_context3(codec);
  packet_ = av_packet_alloc();
  if (!context_ || !packet_) {
    release();
    throw std::runtime_error("Could not allocate audio codec context");
  }
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    release();
    throw std::runtime_error("Could not open codec");
  }
  frame_ = av_frame_alloc();
  if (!frame_) {
    release();
    throw std::runtime_error("Could not allocate audio frame");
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
      dst[i] = static_cast<int16_t>(std::clamp(src[i], -1.0f, 1.0f) * 32767.0f);
    }
  }
  av_frame_unref(frame_);
  return 2 * samples;
}

}  // namespace media

/*
 * Finds, allocates, configures and opens an FFmpeg decoder, in that order; the caller owns the
 * returned context and must free it.
 */
#include "media/open_decoder.h"

#include <stdexcept>

namespace media {

AVCodecContext* openDecoder(AVCodecID id, const std::function<void(AVCodecContext&)>& configure) {
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) throw std::runtime_error("Codec not found");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) throw std::runtime_error("Could not allocate audio codec context");
  // These settings must be in place before avcodec_open2 reads them.
  if (configure) configure(*context);
  if (avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    throw std::runtime_error("Could not open codec");
  }
  return context;
}

}  // namespace media

#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <functional>

namespace media {

// FFmpeg's decoder for `id`, opened after `configure` has filled in what the stream needs.
// Throws std::runtime_error with the reason when it cannot be opened.
AVCodecContext* openDecoder(AVCodecID id,
                            const std::function<void(AVCodecContext&)>& configure = {});

}  // namespace media

/*
 * Caps a decoder's pixel count, so the area is bounded, not each side.
 */
#include "media/picture_size_limit.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media {

void limitPictureSize(AVCodecContext& context) { context.max_pixels = kMaxPicturePixels; }

}  // namespace media

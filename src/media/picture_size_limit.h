#pragma once

#include <cstdint>

struct AVCodecContext;

namespace media {

// Above any camera's picture (4K).
inline constexpr int64_t kMaxPicturePixels = 4096 * 2160;

// A few bytes of a stream's header can declare any size: a video decoder set up with this before
// it is opened refuses a larger picture before pictures of that size are made.
void limitPictureSize(AVCodecContext& context);

}  // namespace media

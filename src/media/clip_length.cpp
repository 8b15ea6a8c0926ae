/*
 * Opens a clip, takes its length from the container or else from its longest track, and closes it
 * again.
 */
#include "clip_length.h"

#include <algorithm>

#include "media/clip_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

std::optional<double> clipLength(const QString& path) {
  AVFormatContext* context = nullptr;
  if (openClipInput(&context, path) < 0) return std::nullopt;
  const bool tracks = context->nb_streams > 0;
  double seconds = 0;
  if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
    // AV_TIME_BASE is a million units a second: 2,500,000 gives 2.5.
    seconds = double(context->duration) / AV_TIME_BASE;
  } else {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      const AVStream* stream = context->streams[i];
      if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) continue;
      // In a time base of 1/90000, 450,000 ticks give 5 seconds.
      seconds = std::max(seconds, double(stream->duration) * av_q2d(stream->time_base));
    }
  }
  avformat_close_input(&context);
  // Tracks without any known length give 0, not nothing.
  if (!tracks) return std::nullopt;
  return seconds;
}

}  // namespace media

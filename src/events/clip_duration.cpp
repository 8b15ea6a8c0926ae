/*
 * Reads a clip's length from its container through libavformat and closes the file again.
 */
#include "clip_duration.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

namespace events {

std::optional<double> clipDuration(const QString& path) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return std::nullopt;
  const int64_t duration = context->duration;
  avformat_close_input(&context);
  if (duration == AV_NOPTS_VALUE || duration < 0) return std::nullopt;
  // AV_TIME_BASE is a million units per second, so 2500000 gives 2.5.
  return double(duration) / AV_TIME_BASE;
}

}  // namespace events

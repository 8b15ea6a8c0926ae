#include "clip_duration.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

namespace events {

int64_t clipDurationSeconds(const QString& path) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return 0;
  const int64_t duration = context->duration;
  avformat_close_input(&context);
  if (duration == AV_NOPTS_VALUE || duration <= 0) return 0;
  return duration / AV_TIME_BASE;
}

}  // namespace events

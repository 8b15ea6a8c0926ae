#include "media/clip_input.h"

#include <unistd.h>

#include <cerrno>

#include "platform/own_files.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

int openClipInput(AVFormatContext** context, const QString& path) {
  const int fd = platform::OwnFiles::openRegular(path);
  if (fd < 0) return AVERROR(EINVAL);
  // Through the descriptor: the file looked at, never what took its place since.
  const QByteArray opened = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
  const int result = avformat_open_input(context, opened.constData(), nullptr, nullptr);
  ::close(fd);
  return result;
}

}  // namespace media

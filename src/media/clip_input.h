#pragma once

#include <QString>

struct AVFormatContext;

namespace media {

// Opens the clip at `path` for FFmpeg only when it is a regular file: a pipe in its place would
// keep the caller waiting for a writer for good, a device may do something of its own. FFmpeg's
// result: 0, or a negative error.
int openClipInput(AVFormatContext** context, const QString& path);

}  // namespace media

#pragma once

#include <QString>
#include <QStringList>

namespace live::testing {

// The codec of each stream in a media file, as ffprobe names them ("h264", "aac").
QStringList streamsOf(const QString& file);
// How long the file's pictures play, in seconds, as ffprobe reads the packets: from the first
// picture's start to the last one's end. Negative when there is none.
double videoLengthOf(const QString& file);

}  // namespace live::testing

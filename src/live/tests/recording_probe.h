#pragma once

#include <QString>
#include <QStringList>

namespace live::testing {

// The codec of each stream in a media file, as ffprobe names them ("h264", "aac").
QStringList streamsOf(const QString& file);

}  // namespace live::testing

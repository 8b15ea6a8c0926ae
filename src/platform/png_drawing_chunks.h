#pragma once

#include <QByteArray>

namespace platform {

// A PNG file cut down to the chunks that draw it: the image's header, palette, transparency,
// data and end, and the fixed-size colour and size notes. Text, colour profiles and unknown
// chunks go, as does every chunk from the first that declares more bytes than the file holds
// (the file then ends there).
// Qt lifts libpng's limits on what a chunk may allocate, and a 308-byte picture declaring a
// 1.2 GB text chunk took that much memory to be refused. Other formats come back as they are.
QByteArray pngDrawingChunks(const QByteArray& file);

}  // namespace platform

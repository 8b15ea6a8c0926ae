#pragma once

#include <QByteArray>

namespace platform {

// A PNG file cut down to the chunks that draw it: the image's header, palette, transparency,
// data and end, and the fixed-size colour and size notes. Text, colour profiles and unknown
// chunks go, as does every chunk from the first that declares more bytes than the file holds
// (the file then ends there).
// libpng by default treats a chunk over its size limit as a benign warning, not an error, and
// QImageReader gives no handle to change that: a 308-byte picture declaring a 1.2 GB text chunk
// took that much memory to be refused. Other formats come back as they are.
QByteArray pngDrawingChunks(const QByteArray& file);

}  // namespace platform

#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform {

// A few kilobytes can declare a picture of any size; decoding one past this would hold 64 MiB
// and more whatever it is shown at. Cameras' pictures are a quarter of it.
inline constexpr qint64 kPicturePixelBudget = 4096 * 4096;

// Every picture the app decodes from bytes it did not draw itself (downloads and the files kept
// of them): only what draws it read (see pngDrawingChunks), its size first, refused past the
// pixel budget, and decoded only as large as it takes to cover `bound` (when valid). Null when
// it is not a picture or is refused.
QImage readPicture(const QByteArray& bytes, QSize bound = {});

}  // namespace platform

/*
 * Decodes bytes into an image in two steps: the size is read and judged first, and only then are
 * pixels decoded.
 */
#include "platform/picture_reading.h"

#include <QBuffer>
#include <QImageReader>

#include "platform/dlog.h"
#include "platform/png_drawing_chunks.h"

namespace platform {

QImage readPicture(const QByteArray& bytes, QSize bound) {
  QBuffer buffer;
  buffer.setData(pngDrawingChunks(bytes));
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid()) return QImage();
  // Widened before multiplying: 65536 by 65536 would overflow an int.
  if (qint64(size.width()) * size.height() > kPicturePixelBudget) {
    DLOG("picture of %dx%d pixels refused", size.width(), size.height());
    return QImage();
  }
  // Both sides must exceed the bound, so nothing is enlarged. A 4000x2000 picture with a 200x200
  // bound is decoded at 400x200.
  if (bound.isValid() && size.width() > bound.width() && size.height() > bound.height())
    reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatioByExpanding));
  QImage image = reader.read();
  // Converted here so the view's first paint does no format work on the main thread.
  if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return image;
}

}  // namespace platform

#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class PokImageCache;

// The app's small picture helpers: solid fills for button backgrounds, video thumbnails and
// scaling down to a width. Safe from any thread.
struct MyImage {
  // The rect's size (its origin ignored) filled with the colour, at scale 1; null when empty.
  static QImage createImageWithColor(const QColor& color, const QRectF& rect);
  // The first frame of the video at `path`, upright and at most 100 points wide, kept in the
  // image cache under the path. Null when the file gives no frame.
  static QImage getImageFilePath(const QString& path);
  static QImage getImageFilePath(const QString& path, PokImageCache& cache);
  // The image itself when it is no wider than `width`, else a copy scaled to it.
  static QImage scaleToWidth(const QImage& image, double width);
};

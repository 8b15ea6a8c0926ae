/*
 * Fills and scales pictures and makes video thumbnails, decoding a video only when the cache has
 * no picture under its path.
 */
#include "ui_foundation/my_image.h"

#include <QPainter>
#include <cmath>

#include "image_cache/pok_image_cache.h"
#include "ui_foundation/video_first_frame.h"

QImage MyImage::createImageWithColor(const QColor& color, const QRectF& rect) {
  // Rounded to whole pixels: a rect 0.4 wide becomes 0 wide and gives a null picture.
  const QSize size(qRound(rect.width()), qRound(rect.height()));
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

QImage MyImage::getImageFilePath(const QString& path) {
  return getImageFilePath(path, PokImageCache::shareImageCache());
}

QImage MyImage::getImageFilePath(const QString& path, PokImageCache& cache) {
  if (path.isEmpty()) return {};
  if (QImage cached = cache.imageFromCacheForKey(path); !cached.isNull()) return cached;
  const QImage thumbnail = scaleToWidth(videoFirstFrame(path), 100);
  // A null picture leaves nothing on disk, so the next call tries the file again.
  cache.storeImage(thumbnail, path);
  return thumbnail;
}

QImage MyImage::scaleToWidth(const QImage& image, double width) {
  // A null image has width 0, so a failed frame passes through unchanged.
  if (image.width() <= width) return image;
  // Keeps the proportions: 1920 by 1080 scaled to 100 gives 56.25, rounded to 56.
  const int height = qRound(image.height() * width / image.width());
  return image.scaled(qRound(width), height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

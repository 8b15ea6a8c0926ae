#pragma once

#include <QRectF>
#include <QSizeF>
#include <algorithm>

namespace media {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect&) const = default;
};

// Where a picture is drawn in the drawing area (device pixels): in portrait it fills the
// area's width, in landscape its height, centred; a picture wider than the area's shape
// overhangs both sides equally.
inline PictureRect fitPicture(int viewWidth, int viewHeight, int videoWidth, int videoHeight,
                              bool landscape) {
  if (videoWidth < 1 || videoHeight < 1) return {};
  const double factor = landscape ? static_cast<double>(viewHeight) / videoHeight
                                  : static_cast<double>(viewWidth) / videoWidth;
  const int w = static_cast<int>(videoWidth * factor);
  const int h = static_cast<int>(videoHeight * factor);
  return {(viewWidth - w) / 2, (viewHeight - h) / 2, w, h};
}

// The part of a texture that fills a target of another shape: scaled to cover the target and
// cropped equally on both sides of its longer direction, in normalised texture coordinates.
// An empty texture or target crops nothing.
inline QRectF textureSamplingRectForCroppingTextureWithAspectRatio(const QSizeF& texture,
                                                                   const QSizeF& target) {
  if (texture.isEmpty() || target.isEmpty()) return {0, 0, 1, 1};
  const double rw = target.width() / texture.width();
  const double rh = target.height() / texture.height();
  const QSizeF scaled = texture * std::max(rw, rh);
  const QSizeF size = rh > rw ? QSizeF(target.width() / scaled.width(), 1)
                              : QSizeF(1, target.height() / scaled.height());
  return {(1 - size.width()) / 2, (1 - size.height()) / 2, size.width(), size.height()};
}

}  // namespace media

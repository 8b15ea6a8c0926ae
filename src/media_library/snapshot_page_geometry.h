#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace media_library {

// Where a snapshot page puts and moves its picture. Lengths in points; a page is the size of the
// screen in the browser's current orientation.
struct SnapshotPageGeometry {
  // The picture as large as fits the page, centred; it may be enlarged. A side of 0 gives
  // an empty rectangle in the middle of the page.
  static QRectF fitFrame(QSizeF picture, QSizeF page);
  // The placeholder shrunk to fit, never enlarged, centred.
  static QRectF placeholderFrame(QSizeF placeholder, QSizeF page);

  // The older page's zoom, done by moving and scaling one picture itself.
  static constexpr double kMaximumScale = 3.0;
  // A pinch ending at or below this (single precision) returns to rest.
  static constexpr double kRestBelow = double(1.2f);
  // Where a pinch that ends at total scale `s` settles.
  static double settledScale(double s);
  // A centre proposed for a picture of `frame` (zoomed from `originalSize` by `scale`), moved
  // so no edge of `cell` shows a gap in a direction where the picture is larger than the cell;
  // in a direction where it is not, the picture keeps `originalCenter`.
  static QPointF keptOnPage(QPointF proposed, const QRectF& frame, QSizeF originalSize,
                            double scale, QSizeF cell, QPointF originalCenter);
  // The scale the picture shrinks to while flying to `end`: to 100 points wide, or to almost
  // nothing when `end` lies on the page's vertical centre line.
  static double closeScale(QPointF end, double screenWidth);
  // A pan moves only a zoomed picture.
  static bool panReceivesTouches(double scale) { return scale > 1.0; }
};

}  // namespace media_library

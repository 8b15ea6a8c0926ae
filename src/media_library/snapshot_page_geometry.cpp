/*
 * Plain arithmetic for placing a snapshot on its page: fitting and centring it, settling a pinch,
 * holding a panned picture against the edges and choosing the shrink on closing. No state is kept,
 * so the functions can be called in any order. keptOnPage works on each direction separately
 * through shiftFor, then overrides the result where the picture is no larger than the cell.
 */
#include "snapshot_page_geometry.h"

#include <algorithm>
#include <cmath>

namespace media_library {

namespace {

QRectF centred(QSizeF size, QSizeF page) {
  return QRectF((page.width() - size.width()) / 2, (page.height() - size.height()) / 2,
                size.width(), size.height());
}

// The shift along one direction that closes a gap at either edge; `anchor` is where the centre
// lies within the picture, as a fraction of its length.
double shiftFor(double centre, float anchor, double length, double span) {
  // With centre 350, anchor 0.5, length 600 and span 300 the far edge lies at 650 and the near one
  // at 50, so the shift is -50.
  const double high = centre + length * (1 - anchor);
  if (high <= span) return span - high;
  const double low = centre - length * anchor;
  if (low >= 0) return -low;
  return 0;
}

}  // namespace

QRectF SnapshotPageGeometry::fitFrame(QSizeF picture, QSizeF page) {
  if (picture.isNull()) return {};
  const double rx = picture.width() > 0 ? page.width() / picture.width() : 0;
  const double ry = picture.height() > 0 ? page.height() / picture.height() : 0;
  // The smaller ratio wins: 1600 by 900 on a page of 400 by 800 scales by 0.25 to 400 by 225.
  return centred(picture * std::min(rx, ry), page);
}

QRectF SnapshotPageGeometry::placeholderFrame(QSizeF placeholder, QSizeF page) {
  if (placeholder.isNull()) return {};
  // A side of 0 counts as ratio 1, which leaves the other side to decide.
  const double rx = placeholder.width() > 0 ? std::min(1.0, page.width() / placeholder.width()) : 1;
  const double ry =
      placeholder.height() > 0 ? std::min(1.0, page.height() / placeholder.height()) : 1;
  return centred(placeholder * std::min(rx, ry), page);
}

double SnapshotPageGeometry::settledScale(double s) {
  if (s >= kMaximumScale) return kMaximumScale;
  if (s <= kRestBelow) return 1.0;
  return s;
}

QPointF SnapshotPageGeometry::keptOnPage(QPointF proposed, const QRectF& frame, QSizeF originalSize,
                                         double scale, QSizeF cell, QPointF originalCenter) {
  double cx = proposed.x();
  double cy = proposed.y();
  // The frame needs a width and height other than 0, since both are divisors here.
  const float ax = float(std::abs((cx - frame.x()) / frame.width()));
  const float ay = float(std::abs((cy - frame.y()) / frame.height()));
  const double wz = originalSize.width() * scale;
  const double hz = originalSize.height() * scale;
  double dx = shiftFor(cx, ax, wz, cell.width());
  double dy = shiftFor(cy, ay, hz, cell.height());
  // A picture 225 high at scale 3 is 675 high, so in a cell of 800 it returns to its original
  // vertical centre whatever shiftFor gave.
  if (hz <= cell.height()) {
    dy = 0;
    cy = originalCenter.y();
  }
  if (wz <= cell.width()) {
    dx = 0;
    cx = originalCenter.x();
  }
  return {cx + dx, cy + dy};
}

double SnapshotPageGeometry::closeScale(QPointF end, double screenWidth) {
  if (end.x() == screenWidth / 2) return double(0.02f);
  return 100 / screenWidth;
}

}  // namespace media_library

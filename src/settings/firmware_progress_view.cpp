/*
 * Paints a pill-shaped progress bar from a single fraction, which setProgress limits to its range
 * before asking for a repaint.
 */
#include "settings/firmware_progress_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace settings {

namespace {
const QColor kProgress(115, 186, 29);
}

void FirmwareProgressView::setProgress(float progress) {
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  update();
}

void FirmwareProgressView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the one-pixel border inside the widget; at height 20 the track is
  // 19 high with radius 9.5.
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = track.height() / 2;
  QPainterPath shape;
  shape.addRoundedRect(track, radius, radius);
  p.fillPath(shape, Qt::white);
  p.save();
  // Without the clip the square-cornered fill would stick out past the rounded ends.
  p.setClipPath(shape);
  p.fillRect(QRectF(track.left(), track.top(), track.width() * progress_, track.height()),
             kProgress);
  p.restore();
  p.setPen(QPen(kProgress, 1));
  p.drawPath(shape);
}

}  // namespace settings

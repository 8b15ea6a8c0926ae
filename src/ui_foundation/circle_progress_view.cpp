#include "ui_foundation/circle_progress_view.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/focus_ring.h"
#include "platform/ui/style.h"

CircleProgressView::CircleProgressView(const QRect& frame, QWidget* parent) : ui::Button(parent) {
  setGeometry(frame);
  width_ = frame.width();
  height_ = frame.height();
  myInit();
}

void CircleProgressView::myInit() {
  progressLabel_ = new ui::Label(QStringLiteral("0%"), this);
  const QSizeF size(std::max(0.0, width_ - 10), 15);
  progressLabel_->setGeometry(
      QRectF(QPointF(width_ / 2 - size.width() / 2, height_ / 2 - size.height() / 2), size)
          .toRect());
  progressLabel_->setTextColor(QColor(128, 128, 128));
  progressLabel_->setAlignment(Qt::AlignHCenter);
  progressLabel_->setFont(ui::Style::systemFont(10));
}

void CircleProgressView::setProgress(double progress) {
  progress_ = progress;
  strokeEnd_ = std::clamp(progress, 0.0, 1.0);
  progressLabel_->setText(QString::asprintf("%.f%%", progress * 100));
  update();
}

void CircleProgressView::setProgressColor(const QColor& color) {
  progressColor_ = color;
  drawnProgressColor_ = color;
  progressLabel_->setTextColor(color);
  update();
}

void CircleProgressView::setProgressBackColor(const QColor& color) {
  progressBackColor_ = color;
  drawnBackColor_ = color;
  update();
}

void CircleProgressView::setLineWidth(double width) {
  lineWidth_ = width;
  drawnLineWidth_ = width;
  update();
}

void CircleProgressView::setHideProgressLabel(bool hide) {
  hideProgressLabel_ = hide;
  progressLabel_->setHidden(hide);
}

void CircleProgressView::paintEvent(QPaintEvent*) {
  if (width_ <= 0 || height_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A stop (Enter cancels the download it shows): its ring once the keys moved the focus, as a
  // button draws it, under the circle that touches it.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
    ui::drawFocusRing(p, rect());
  // The stroke stays inside the frame, where the widget can paint.
  const double inset = drawnLineWidth_ / 2;
  const QRectF oval = QRectF(0, 0, width_, height_).adjusted(inset, inset, -inset, -inset);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(drawnBackColor_, drawnLineWidth_));
  p.drawEllipse(oval);
  if (strokeEnd_ <= 0) return;
  p.setPen(QPen(drawnProgressColor_, drawnLineWidth_, Qt::SolidLine, Qt::FlatCap));
  // From the oval's start at three o'clock, clockwise.
  p.drawArc(oval, 0, -int(std::lround(strokeEnd_ * 360 * 16)));
}

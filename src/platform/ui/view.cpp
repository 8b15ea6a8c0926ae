/*
 * Paints a box from a fill colour, a corner radius and a border, each setter storing its value and
 * asking for a repaint.
 */
#include "platform/ui/view.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

View::View(QWidget* parent) : QWidget(parent) {}

void View::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

void View::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void View::setBorder(qreal width, const QColor& color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}

void View::paintEvent(QPaintEvent*) {
  if (background_.alpha() == 0 && borderWidth_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Qt centres the pen on the outline, so half its width would fall outside the widget: a border
  // of 2 moves the box in by 1.
  const qreal inset = borderWidth_ / 2;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // A box 44 high caps the radius at 22.
  const qreal radius = std::min({radius_, box.width() / 2, box.height() / 2});
  painter.setPen(borderWidth_ > 0 ? QPen(borderColor_, borderWidth_) : QPen(Qt::NoPen));
  painter.setBrush(background_);
  painter.drawRoundedRect(box, radius, radius);
}

}  // namespace ui

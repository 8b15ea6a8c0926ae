#include "platform/ui/status_bar.h"

#include <QPainter>

#include "platform/ui/style.h"

namespace ui {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusBar::setColor(const QColor& color) {
  color_ = color;
  update();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(color_);
  p.setFont(Style::boldSystemFont(12));
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("9:41"));

  // Signal: four rising bars at the left.
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  for (int i = 0; i < 4; ++i) {
    const qreal h = 3 + i * 2;
    p.drawRoundedRect(QRectF(7 + i * 5, 14 - h, 3, h), 0.8, 0.8);
  }
  // Battery at the right.
  const QRectF body(width() - 33, 5, 22, 10);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color_, 1));
  p.drawRoundedRect(body, 2.5, 2.5);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawRoundedRect(body.adjusted(2, 2, -5, -2), 1, 1);
  p.drawRoundedRect(QRectF(body.right() + 1.5, 8.5, 1.5, 3), 0.6, 0.6);
}

}  // namespace ui

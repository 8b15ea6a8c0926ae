#include "platform/ui/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/style.h"

namespace ui {

void drawFocusRing(QWidget& widget, double radius) {
  if (!widget.hasFocus()) return;
  QPainter p(&widget);
  drawFocusRing(p, widget.rect(), radius);
}

void drawFocusRing(QPainter& painter, const QRectF& box, double radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Style::focusRing(), 2));
  painter.setBrush(Qt::NoBrush);
  const QRectF inner = box.adjusted(1, 1, -1, -1);
  const qreal r = std::min({radius, inner.width() / 2, inner.height() / 2});
  painter.drawRoundedRect(inner, r, r);
  // A light line along its inside: the ring shows on a control of its own colour (an orange
  // button) too.
  painter.setPen(QPen(Style::focusRingEdge(), 1));
  const QRectF edge = box.adjusted(2.5, 2.5, -2.5, -2.5);
  const qreal e = std::max<qreal>(0, r - 1.5);
  painter.drawRoundedRect(edge, e, e);
  painter.restore();
}

FocusRingView::FocusRingView(QWidget* owner) : QWidget(owner) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Clear whatever background a screen's style sheet gives the plain views in it: over a row
  // it would hide the row.
  setStyleSheet("background: transparent;");
  hide();
  owner->installEventFilter(this);
}

void FocusRingView::follow(bool focused) {
  // Only once the keys have moved the focus: a click that gives it marks nothing.
  const bool shown = focused && window()->testAttribute(Qt::WA_KeyboardFocusChange);
  setVisible(shown);
  if (shown) {
    setGeometry(parentWidget()->rect());
    raise();
  }
}

void FocusRingView::drawAround(QWidget* part, double radius) {
  part_ = part;
  radius_ = radius;
  update();
}

bool FocusRingView::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return false;
}

void FocusRingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (part_) {
    drawFocusRing(p, QRectF(part_->mapTo(parentWidget(), QPoint()), part_->size()), radius_);
  } else {
    drawFocusRing(p, rect(), 0);
  }
}

}  // namespace ui

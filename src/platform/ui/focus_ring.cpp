#include "platform/ui/focus_ring.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/ui/style.h"

namespace ui {

void drawFocusRing(QWidget& widget, double radius) {
  if (!widget.hasFocus()) return;
  QPainter p(&widget);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Style::focusRing(), 2));
  p.setBrush(Qt::NoBrush);
  const QRectF box = QRectF(widget.rect()).adjusted(1, 1, -1, -1);
  const qreal r = std::min({radius, box.width() / 2, box.height() / 2});
  p.drawRoundedRect(box, r, r);
}

}  // namespace ui

/*
 * Draws a row of equally wide segments and lets the user pick one with the mouse or the Left and
 * Right keys. Both ways end in choose(), which emits valueChanged, while setSelectedSegmentIndex()
 * changes the same index silently. Painting and hit testing divide the current width by the number
 * of titles.
 */
#include "platform/ui/segmented_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/ui/focus_ring.h"
#include "platform/ui/style.h"

namespace ui {

// Unselected titles start in the initial tint; a later setTintColor() leaves them as they are.
SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), titles_(titles), normalTitle_(tint_), font_(Style::systemFont(13)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::TabFocus);
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  if (index < 0 || index >= numberOfSegments() || index == selected_) return;
  selected_ = index;
  update();
}

void SegmentedControl::setTintColor(const QColor& color) {
  tint_ = color;
  update();
}

void SegmentedControl::setTitleColors(const QColor& normal, const QColor& selected) {
  normalTitle_ = normal;
  selectedTitle_ = selected;
  update();
}

void SegmentedControl::setTitleFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

void SegmentedControl::setBackgroundColor(const QColor& color) {
  background_ = color;
  update();
}

QSize SegmentedControl::sizeHint() const {
  const QFontMetrics metrics(font_);
  int widest = 0;
  for (const auto& title : titles_) widest = std::max(widest, metrics.horizontalAdvance(title));
  // Every segment gets the widest title's room plus 32: three titles, the widest 50, give 3 * 82 =
  // 246.
  return {std::max(1, numberOfSegments()) * (widest + 32), metrics.height() + 14};
}

QRectF SegmentedControl::segmentRect(int index) const {
  const qreal w = qreal(width()) / std::max(1, numberOfSegments());
  return {index * w, 0, w, qreal(height())};
}

int SegmentedControl::segmentAt(QPoint point) const {
  // The -1 for a point outside, or for no titles, makes choose() do nothing.
  if (!rect().contains(point) || titles_.isEmpty()) return -1;
  return std::min(numberOfSegments() - 1,
                  int(point.x() * numberOfSegments() / std::max(1, width())));
}

void SegmentedControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a point inwards, so the 1-point outline lies wholly inside the widget.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(frame, 4, 4);
  p.fillPath(outline, background_);
  p.save();
  // The clip gives a selected first or last segment the rounded corners; it is lifted again before
  // the outline is drawn, which it would cut in half.
  p.setClipPath(outline);
  p.fillRect(segmentRect(selected_), tint_);
  p.restore();
  p.setPen(QPen(tint_, 1));
  p.drawPath(outline);
  for (int i = 1; i < numberOfSegments(); ++i) {
    const qreal x = segmentRect(i).left();
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
  }
  // A narrower control than its titles need draws them smaller rather than cut.
  QFont font = font_;
  const qreal room = segmentRect(0).width() - 8;
  for (int i = 0; i < numberOfSegments(); ++i) {
    // Each title is measured in the font as shrunk so far, so all share one size. A title of 80 in
    // a room of 60 takes 13 pixels down to int(13 * 60 / 80) = 9. The floor of 6 may still leave a
    // title too wide.
    const qreal needed = QFontMetricsF(font).horizontalAdvance(titles_[i]);
    if (needed <= room || room <= 0) continue;
    if (font.pixelSize() > 0)
      font.setPixelSize(std::max(6, int(font.pixelSize() * room / needed)));
    else
      font.setPointSizeF(std::max(6.0, font.pointSizeF() * room / needed));
  }
  p.setFont(font);
  for (int i = 0; i < numberOfSegments(); ++i) {
    p.setPen(i == selected_ ? selectedTitle_ : normalTitle_);
    p.drawText(segmentRect(i), Qt::AlignCenter, titles_[i]);
  }
  // The ring shows only when the window's focus was last moved by the keyboard.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    drawFocusRing(p, segmentRect(selected_));
  }
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
  // The point of release decides, not that of the press: letting go outside the control changes
  // nothing.
  choose(segmentAt(event->position().toPoint()));
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
  if (step == 0 || event->modifiers() != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  // At either end the clamp gives the current index, so the key is used up but no signal is sent.
  choose(std::clamp(selected_ + step, 0, numberOfSegments() - 1));
}

void SegmentedControl::choose(int index) {
  if (index < 0 || index == selected_) return;
  selected_ = index;
  update();
  emit valueChanged();
}

}  // namespace ui

/*
 * Keeps one float inside a range and converts between it and the position of a thumb on a
 * horizontal track. Mouse events turn x into a value through valueAt, keys start from the current
 * value, and both are clamped before they are stored. A press sets tracking_, without which moves
 * and releases are ignored; a key press sends the three touch signals in one go and leaves
 * tracking_ alone. Painting applies the inverse of valueAt, so the thumb is centred on the point
 * that set it.
 */
#include "platform/ui/slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/focus_ring.h"

namespace ui {

Slider::Slider(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(int(kThumb) + 4);
  setFocusPolicy(Qt::TabFocus);
}

float Slider::clamp(float value) const {
  // std::clamp is undefined when the upper bound is below the lower, which can happen between
  // setting one end of the range and the other. Raising the upper bound makes a reversed range
  // give its minimum: from 5 to 1 the result is 5.
  return std::clamp(value, minimum_, std::max(minimum_, maximum_));
}

void Slider::setValue(float value) {
  value_ = clamp(value);
  update();
}

void Slider::setMinimumValue(float minimum) {
  minimum_ = minimum;
  value_ = clamp(value_);
  update();
}

void Slider::setMaximumValue(float maximum) {
  maximum_ = maximum;
  // The former value is not remembered: 8 under a new maximum of 5 becomes 5, and stays 5 if the
  // maximum rises again.
  value_ = clamp(value_);
  update();
}

void Slider::setTrackColors(const QColor& minimum, const QColor& maximum) {
  minimumTrack_ = minimum;
  maximumTrack_ = maximum;
  update();
}

void Slider::setThumbColor(const QColor& color) {
  thumb_ = color;
  update();
}

float Slider::valueAt(qreal x) const {
  // The thumb's centre runs from 8 to width - 8. At a width of 116 the track is 100, so x = 33
  // gives (33 - 8) / 100 = 0.25 of the range. The floor of 1 avoids dividing by zero when the
  // widget is no wider than the thumb.
  const qreal track = std::max<qreal>(1, width() - kThumb);
  const qreal fraction = std::clamp<qreal>((x - kThumb / 2) / track, 0, 1);
  return clamp(float(minimum_ + fraction * (maximum_ - minimum_)));
}

void Slider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // An empty or reversed range has no fraction to show, so the thumb rests at the left end.
  const qreal span = maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
  const qreal track = width() - kThumb;
  const qreal x = kThumb / 2 + span * track;
  const qreal y = height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(maximumTrack_);
  p.drawRoundedRect(QRectF(kThumb / 2, y - 1.5, track, 3), 1.5, 1.5);
  p.setBrush(minimumTrack_);
  p.drawRoundedRect(QRectF(kThumb / 2, y - 1.5, x - kThumb / 2, 3), 1.5, 1.5);
  p.setBrush(thumb_);
  p.drawEllipse(QPointF(x, y), kThumb / 2, kThumb / 2);
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
    drawFocusRing(p, QRectF(rect()), 6);
}

void Slider::mousePressEvent(QMouseEvent* event) {
  tracking_ = true;
  // Sent before the value moves, so a handler still reads the old value here, with isTracking()
  // already true.
  emit touchDown();
  value_ = valueAt(event->position().x());
  update();
  emit valueChanged();
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  value_ = valueAt(event->position().x());
  update();
  emit valueChanged();
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_) return;
  tracking_ = false;
  value_ = valueAt(event->position().x());
  update();
  emit touchUpInside();
}

void Slider::keyPressEvent(QKeyEvent* event) {
  const float range = std::max(0.0f, maximum_ - minimum_);
  // A step of one unit (a second, a level) where the range has units to step, else a hundredth.
  const float step = range >= 10 ? 1 : range / 100;
  // A range of 300 steps by 1 and pages by 30; a range of 1 steps by 0.01 and pages by 0.1.
  const float page = std::max(step, range / 10);
  float to;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      to = value_ - step;
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      to = value_ + step;
      break;
    case Qt::Key_PageDown:
      to = value_ - page;
      break;
    case Qt::Key_PageUp:
      to = value_ + page;
      break;
    case Qt::Key_Home:
      to = minimum_;
      break;
    case Qt::Key_End:
      to = maximum_;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Keys on the numeric pad carry KeypadModifier, so that one is let through. With Ctrl, Shift or
  // Alt held, the key goes to the base class and the value stays.
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  emit touchDown();
  value_ = clamp(to);
  update();
  emit valueChanged();
  emit touchUpInside();
}

}  // namespace ui

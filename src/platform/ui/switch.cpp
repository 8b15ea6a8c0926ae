/*
 * Draws and drives a two-state control whose logical state and drawn state are kept apart. setOn
 * changes on_ at once, while position_ either jumps or follows the animation, and painting takes
 * the knob and the track colour from position_ alone. Mouse and keys both flip through setOn and
 * then emit the signal themselves, so on_ is already new when a handler runs.
 */
#include "platform/ui/switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/focus_ring.h"
#include "platform/ui/style.h"

namespace ui {

Switch::Switch(QWidget* parent) : QWidget(parent), onTint_(Style::accent()) {
  resize(sizeHint());
  setFocusPolicy(Qt::TabFocus);
  animation_.setDuration(200);
  // This curve does not overshoot, so position_ stays between 0 and 1 and the blended colour
  // channels stay in range.
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toReal();
    update();
  });
}

void Switch::setOn(bool on, bool animated) {
  on_ = on;
  // A running animation would otherwise go on overwriting the position set below.
  animation_.stop();
  if (animated) {
    // Starting from the drawn position lets a flip made halfway turn back without a jump: switched
    // off at 0.6, it runs from 0.6 to 0.
    animation_.setStartValue(position_);
    animation_.setEndValue(on ? 1.0 : 0.0);
    animation_.start();
  } else {
    position_ = on ? 1 : 0;
    update();
  }
}

void Switch::setOnTintColor(const QColor& color) {
  onTint_ = color;
  update();
}

// An ignored press would pass to the parent, and the release with it; accepting it brings the
// release here.
void Switch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Switch::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the bounds cancels the tap.
  if (!isEnabled() || !rect().contains(event->position().toPoint())) return;
  setOn(!on_, true);
  emit valueChanged(on_);
}

void Switch::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool flip = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!flip || event->modifiers() != Qt::NoModifier || !isEnabled()) {
    QWidget::keyPressEvent(event);
    return;
  }
  setOn(!on_, true);
  emit valueChanged(on_);
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.5);
  const QRectF track = QRectF(0, 0, 51, 31).translated((width() - 51) / 2.0, (height() - 31) / 2.0);
  const QColor off(226, 226, 230);
  QColor fill;
  // Each channel is blended linearly from the grey to the tint: red going from 226 to 18 is 122 at
  // the halfway point.
  fill.setRgbF(off.redF() + (onTint_.redF() - off.redF()) * position_,
               off.greenF() + (onTint_.greenF() - off.greenF()) * position_,
               off.blueF() + (onTint_.blueF() - off.blueF()) * position_);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, 15.5, 15.5);
  const qreal d = 27;
  // The knob travels 51 - 27 - 4 = 20 points, which leaves a gap of 2 at either end.
  const QRectF knob(track.left() + 2 + (track.width() - d - 4) * position_, track.top() + 2, d, d);
  p.setBrush(QColor(0, 0, 0, 30));
  p.drawEllipse(knob.translated(0, 1.5));
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
  // On the track's own edge: a ring outside it fell beyond the switch's bounds, all but its
  // corners cut off.
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
    drawFocusRing(p, track.intersected(QRectF(rect())), 15.5);
}

}  // namespace ui

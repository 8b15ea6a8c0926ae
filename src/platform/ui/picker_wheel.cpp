/*
 * Turns a looping list of rows by a single number, `position_`, which counts rows and is free to
 * run past either end of the list; `rowAt` wraps it to an index where a row is needed. Drags write
 * `position_` directly, while releases, taps, keys and the mouse wheel go through `turnTo`, which
 * animates it to a whole `target_`. When that animation runs to its end, `cameToRest` compares the
 * row with `restingRow_` and emits the signal if it differs.
 */
#include "platform/ui/picker_wheel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <numbers>

#include "platform/ui/focus_ring.h"
#include "platform/ui/style.h"

namespace ui {
namespace {

constexpr qreal kTapSlop = 6;         // points a tap may wander
constexpr qreal kFlingSeconds = 0.2;  // how far a quick drag carries on
constexpr qint64 kStillMs = 100;      // a finger held this long before lifting flings nothing
constexpr qreal kFontSize = 21;
constexpr qreal kQuarterTurn = std::numbers::pi / 2;

}  // namespace

PickerWheel::PickerWheel(QStringList items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
  setFocusPolicy(Qt::TabFocus);
  turn_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toReal();
    update();
  });
  connect(&turn_, &QVariantAnimation::finished, this, &PickerWheel::cameToRest);
}

int PickerWheel::rowAt(qreal position) const {
  const int n = numberOfRows();
  if (n == 0) return 0;
  const int row = int(std::lround(position)) % n;
  // The `%` operator keeps the sign, so negative positions need the shift: with 5 rows, -1.4
  // rounds to -1 and becomes row 4.
  return row < 0 ? row + n : row;
}

int PickerWheel::selectedRow() const { return rowAt(isTurning() ? target_ : position_); }

bool PickerWheel::isTurning() const { return turn_.state() == QAbstractAnimation::Running; }

void PickerWheel::setTextAlignment(Qt::Alignment alignment) {
  alignment_ = alignment & Qt::AlignHorizontal_Mask;
  update();
}

void PickerWheel::selectRow(int row, bool animated) {
  const int n = numberOfRows();
  if (n == 0) return;
  row = ((row % n) + n) % n;
  // The short way round.
  qreal delta = row - rowAt(position_);
  if (delta > n / 2.0) delta -= n;
  // With 10 rows, going from row 9 to row 1 gives -8, which becomes 2: the wheel turns to position
  // 11, and `rowAt` wraps that to 1.
  if (delta < -n / 2.0) delta += n;
  const qreal target = std::round(position_) + delta;
  // Recorded before the turn, so that `cameToRest` finds no difference and emits nothing.
  restingRow_ = row;
  if (!animated) {
    turn_.stop();
    position_ = target_ = target;
    update();
    return;
  }
  turnTo(target, 300);
}

void PickerWheel::turnTo(qreal target, int ms) {
  // Stopping midway emits no `finished`, so a turn replaced by another reports no row.
  turn_.stop();
  target_ = target;
  turn_.setStartValue(position_);
  turn_.setEndValue(target);
  turn_.setDuration(ms);
  turn_.start();
}

void PickerWheel::cameToRest() {
  position_ = target_;
  update();
  const int row = rowAt(position_);
  if (row == restingRow_) return;
  restingRow_ = row;
  emit selectedRowChanged(row);
}

void PickerWheel::paintEvent(QPaintEvent*) {
  const int n = numberOfRows();
  if (n == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const qreal middle = height() / 2.0;
  // Rows lie on a cylinder whose front half fills the height.
  const qreal radius = std::max<qreal>(middle, kRowHeight);
  QFont font = Style::systemFont(kFontSize);
  p.setFont(font);
  // Rows within a quarter turn of the middle can be seen, and the extra one allows for a
  // fractional position. A height of 204 gives radius 102 and reach 6; the angle test below drops
  // the rows that are out of sight.
  const int reach = int(std::ceil(radius * kQuarterTurn / kRowHeight)) + 1;
  const int first = int(std::floor(position_)) - reach;
  for (int k = first; k <= first + 2 * reach + 1; ++k) {
    const qreal along = (k - position_) * kRowHeight;  // distance on the cylinder's surface
    const qreal angle = along / radius;
    if (std::abs(angle) >= kQuarterTurn) continue;
    const qreal y = middle + radius * std::sin(angle);
    const qreal squash = std::cos(angle);
    const bool chosen = std::abs(along) < kRowHeight / 2.0;
    QColor colour = chosen ? Style::textPrimary() : Style::textSecondary();
    // Rows fade out as they turn away over the top and the bottom.
    colour.setAlphaF(chosen ? 1 : squash * squash);
    p.save();
    p.translate(0, y);
    p.scale(1, squash);
    p.setPen(colour);
    p.drawText(QRectF(8, -kRowHeight / 2.0, width() - 16, kRowHeight),
               alignment_ | Qt::AlignVCenter, items_[rowAt(k)]);
    p.restore();
  }
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    drawFocusRing(p, QRectF(2, middle - kRowHeight / 2.0, width() - 4, kRowHeight));
  }
}

void PickerWheel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press stops a turning wheel where it is.
  if (isTurning()) turn_.stop();
  pressed_ = true;
  dragged_ = false;
  pressAt_ = event->position();
  pressPosition_ = position_;
  lastY_ = pressAt_.y();
  velocity_ = 0;
  clock_.start();
}

void PickerWheel::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const qreal y = event->position().y();
  if (!dragged_ && std::abs(y - pressAt_.y()) <= kTapSlop) return;
  dragged_ = true;
  // Dragging up brings the following rows to the middle.
  position_ = pressPosition_ - (y - pressAt_.y()) / kRowHeight;
  // At least 1 ms, to avoid dividing by zero. Moving up 17 points in 50 ms is half a row, so 10
  // rows per second.
  const qreal seconds = std::max<qint64>(clock_.restart(), 1) / 1000.0;
  velocity_ = -(y - lastY_) / kRowHeight / seconds;
  lastY_ = y;
  update();
}

void PickerWheel::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_ || event->button() != Qt::LeftButton) return;
  pressed_ = false;
  if (dragged_) {
    // The clock was restarted at the last move, so a pause before lifting cancels the fling. At 10
    // rows per second the fling adds 2 rows: from 3.3 the target is 5, reached in 268 ms.
    const qreal fling = clock_.elapsed() > kStillMs ? 0 : velocity_ * kFlingSeconds;
    const qreal target = std::round(position_ + fling);
    turnTo(target, int(200 + std::min<qreal>(std::abs(target - position_) * 40, 600)));
    return;
  }
  const qreal middle = height() / 2.0;
  const qreal radius = std::max<qreal>(middle, kRowHeight);
  // Undoes the projection in `paintEvent`, with the clamp keeping `asin` in its domain. At height
  // 204, a tap 100 points below the middle is 4 rows away on the cylinder, though a flat list
  // would give 3.
  const qreal offset = std::clamp((event->position().y() - middle) / radius, -1.0, 1.0);
  const int rows = int(std::lround(std::asin(offset) * radius / kRowHeight));
  turnTo(std::round(position_) + rows, 250);
}

void PickerWheel::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
  if (step == 0 || event->modifiers() != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Counting from the target lets quick presses add up instead of starting again from a
  // half-turned row.
  const qreal from = isTurning() ? target_ : std::round(position_);
  turnTo(from + step, 200);
}

void PickerWheel::wheelEvent(QWheelEvent* event) {
  event->accept();
  // Touchpads send small steps; a row turns per whole notch of them.
  wheelAngle_ += event->angleDelta().y();
  const int notches = wheelAngle_ / 120;
  if (notches == 0) return;
  // The remainder stays for the next event: three steps of 50 turn one row and leave 30.
  wheelAngle_ -= notches * 120;
  const qreal from = isTurning() ? target_ : std::round(position_);
  turnTo(from - notches, 200);
}

}  // namespace ui

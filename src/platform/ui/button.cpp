/*
 * Draws a button from per-state tables and guards its mouse actions with a minimum interval. The
 * setters fill the tables and ask for a repaint; painting works out the current state and resolves
 * each part through lookup(), with dimming or darkening where a state has no entry of its own.
 * Mouse presses and releases go through my_sendAction(), which lets the base class handle the
 * event but may block its signals. Both share one time of last acceptance.
 */
#include "platform/ui/button.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "platform/ui/focus_ring.h"
#include "platform/ui/style.h"

namespace ui {

Button::Button(QWidget* parent) : QAbstractButton(parent) {
  setFont(Style::systemFont(17));
  // Reached with Tab, never taken by a click: a tap leaves the text being typed where it is.
  setFocusPolicy(Qt::TabFocus);
  titleColors_[Normal] = Style::accent();
  titleColors_[Disabled] = Style::textSecondary();
}

// `handle` runs exactly once on each path, so the base class keeps its pressed state right even
// when the action is dropped.
template <class Signal, class Handle>
void Button::my_sendAction(Signal action, bool sends, Handle handle) {
  // An action nobody listens to is never sent, so it cannot start an interval either.
  if (!sends || !isSignalConnected(QMetaMethod::fromSignal(action))) {
    handle();
    return;
  }
  const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  // With an interval of 0.5 and an action accepted at 100.0, one at 100.3 is dropped and one at
  // 100.5 goes out. A dropped action does not move the stored time, so repeated taps cannot
  // prolong the wait.
  if (now - myAcceptEventTime_ < responeIimeInerval_) {
    // Blocks all the button's signals while the base handles the event, not just the action in
    // question.
    const QSignalBlocker dropped(this);
    handle();
    return;
  }
  if (responeIimeInerval_ > 0) myAcceptEventTime_ = now;
  handle();
}

void Button::mousePressEvent(QMouseEvent* event) {
  const bool sends = event->button() == Qt::LeftButton && hitButton(event->position().toPoint());
  my_sendAction(&QAbstractButton::pressed, sends, [&] { QAbstractButton::mousePressEvent(event); });
  update();
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
  // Worked out before the base handler runs, since that clears the down state isDown() reports.
  const bool sends =
      event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint());
  my_sendAction(&QAbstractButton::clicked, sends,
                [&] { QAbstractButton::mouseReleaseEvent(event); });
  update();
}

template <class T>
T Button::lookup(const QHash<int, T>& table, State state) const {
  // The platform's fallbacks: a selected and highlighted button first looks for the exact pair,
  // then the single state, then normal.
  if (auto it = table.find(state); it != table.end()) return *it;
  // Selected and highlighted is 5, so the keys tried are 5, 4 and 0; an entry for Highlighted
  // alone (1) is not used. With no match the result is a default T, such as an invalid colour.
  if (state & Selected) {
    if (auto it = table.find(Selected); it != table.end()) return *it;
  }
  if (auto it = table.find(Normal); it != table.end()) return *it;
  return T();
}

Button::State Button::state() const {
  // Disabled excludes the other bits, so a disabled selected button looks up 2 and then 0, and
  // painting can compare with == Disabled.
  if (!isEnabled()) return Disabled;
  int s = Normal;
  if (isDown()) s |= Highlighted;
  if (selected_) s |= Selected;
  return State(s);
}

void Button::setTitle(const QString& title, State state) {
  titles_[state] = title;
  // Only the normal title becomes the base class's text; painting reads titles_.
  if (state == Normal) setText(title);
  updateGeometry();
  update();
}

// Gives just what was set for this exact state, without the fallbacks of currentTitle().
QString Button::title(State state) const { return titles_.value(state); }

QString Button::currentTitle() const { return lookup(titles_, state()); }

void Button::setTitleColor(const QColor& color, State state) {
  titleColors_[state] = color;
  update();
}

QColor Button::titleColor(State state) const { return lookup(titleColors_, state); }

void Button::setImage(const Image& image, State state) {
  images_[state] = image;
  updateGeometry();
  update();
}

Image Button::image(State state) const { return images_.value(state); }

Image Button::currentImage() const { return lookup(images_, state()); }

void Button::setBackgroundImage(const Image& image, State state) {
  backgroundImages_[state] = image;
  update();
}

void Button::setBackgroundColor(const QColor& color, State state) {
  backgroundColors_[state] = color;
  update();
}

QColor Button::backgroundColor(State state) const { return lookup(backgroundColors_, state); }

void Button::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void Button::setBorder(qreal width, const QColor& color) {
  borderWidth_ = width;
  borderColor_ = color;
  update();
}

void Button::setTitleFont(const QFont& font) {
  setFont(font);
  updateGeometry();
}

void Button::setSpacing(qreal spacing) {
  spacing_ = spacing;
  update();
}

void Button::setImageEdgeInsets(const QMarginsF& insets) {
  imageInsets_ = insets;
  update();
}

void Button::setTitleEdgeInsets(const QMarginsF& insets) {
  titleInsets_ = insets;
  update();
}

void Button::setSelected(bool selected) {
  // Separate from the base class's checked state, so a click does not change it.
  selected_ = selected;
  update();
}

// A title 50.2 wide and 20.4 high beside a 24x24 image with spacing 6 gives 80.2 by 24, rounded up
// to 81x24. Insets and border are not counted.
QSize Button::sizeHint() const {
  const QFontMetricsF metrics(font());
  const QString title = currentTitle();
  const Image image = currentImage();
  qreal w = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
  qreal h = title.isEmpty() ? 0 : metrics.height();
  if (!image.isNull()) {
    w += image.size().width() + (title.isEmpty() ? 0 : spacing_);
    h = std::max(h, image.size().height());
  }
  return QSizeF(std::ceil(w), std::ceil(h)).toSize();
}

void Button::sizeToFit() { resize(sizeHint() + QSize(12, 12)); }

void Button::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const State s = state();
  // The pen straddles the outline, so the box moves in by half the border: at width 2 it moves in
  // by 1 and the stroke stays inside the widget.
  const QRectF box = QRectF(rect()).adjusted(borderWidth_ / 2, borderWidth_ / 2, -borderWidth_ / 2,
                                             -borderWidth_ / 2);
  // Capped at half the shorter side: radius 50 on a borderless 100x40 button becomes 20, giving
  // round ends.
  const qreal radius = std::min({radius_, box.width() / 2, box.height() / 2});

  QColor fill = lookup(backgroundColors_, s);
  // Darkens only a borrowed fill; one set for the exact state is used as it is.
  if (fill.isValid() && (s & Highlighted) && !backgroundColors_.contains(s)) {
    fill = fill.darker(115);
  }
  if (fill.isValid() || borderWidth_ > 0) {
    p.setPen(borderWidth_ > 0 ? QPen(borderColor_, borderWidth_) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(box, radius, radius);
  }
  if (const Image background = lookup(backgroundImages_, s); !background.isNull()) {
    // The picture keeps to the rounded corners, as the fill does.
    p.save();
    if (radius_ > 0) {
      QPainterPath corners;
      corners.addRoundedRect(QRectF(rect()), radius, radius);
      p.setClipPath(corners);
    }
    background.draw(p, rect());
    p.restore();
  }

  const QString title = currentTitle();
  const Image image = currentImage();
  const QFontMetricsF metrics(font());
  const qreal titleWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
  QSizeF imageSize = image.isNull() ? QSizeF() : image.size();
  // Pictures are only scaled down: 48x48 in a 40x30 button becomes 30x30.
  if (imageSize.isValid() && (imageSize.width() > width() || imageSize.height() > height())) {
    imageSize.scale(size(), Qt::KeepAspectRatio);
  }
  const qreal gap = (!title.isEmpty() && !image.isNull()) ? spacing_ : 0;
  const bool inset = !imageInsets_.isNull() || !titleInsets_.isNull();
  const qreal natural = imageSize.width() + gap + titleWidth;
  // Take a button 60 wide, an image 30, a gap of 6 and a title 50, so 86 in all. Without insets
  // the total is capped at 60, x is 0 and the title is elided into the remaining 24. With insets x
  // is -13 and the title keeps its full width before the shifts apply.
  const qreal total = inset ? natural : std::min<qreal>(width(), natural);
  qreal x = (width() - total) / 2;
  const auto shift = [](const QMarginsF& m) {
    return QPointF((m.left() - m.right()) / 2, (m.top() - m.bottom()) / 2);
  };
  // A pressed image-only button dims its picture, as the platform does.
  if (!image.isNull()) {
    if ((s & Highlighted) && !images_.contains(s)) p.setOpacity(0.6);
    if (s == Disabled && !images_.contains(Disabled)) p.setOpacity(0.45);
    const QPointF origin(x, (height() - imageSize.height()) / 2);
    image.draw(p, QRectF(origin + shift(imageInsets_), imageSize));
    // Restores full opacity, as the title dims through its own colour.
    p.setOpacity(1);
    x += imageSize.width() + gap;
  }
  if (!title.isEmpty()) {
    p.setFont(font());
    QColor color = lookup(titleColors_, s);
    // A pressed title without a colour of its own dims, as the platform does.
    if ((s & Highlighted) && !titleColors_.contains(s)) color.setAlphaF(color.alphaF() * 0.5);
    p.setPen(color);
    // With insets the box is cut at the button's sides, so the title is elided to the width that
    // shows. The extra button height above and below keeps a raised or lowered box whole, so the
    // text stays centred on its shifted place.
    const QRectF titleBox =
        inset ? QRectF(QPointF(x, 0) + shift(titleInsets_), QSizeF(titleWidth, height()))
                    .intersected(QRectF(rect()).adjusted(0, -height(), 0, height()))
              : QRectF(x, 0, width() - x, height());
    // The extra 0.5 keeps rounding from eliding a title that just fits.
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(title, Qt::ElideRight, titleBox.width() + 0.5));
  }
  // A widget can have only one active painter, so this one ends before the button is handed to
  // drawFocusRing().
  p.end();
  // Only once the keys have moved the focus: a button that gets it when a screen goes marks
  // nothing for a mouse user.
  if (window()->testAttribute(Qt::WA_KeyboardFocusChange))
    drawFocusRing(*this, std::max<qreal>(radius_, 4));
}

void Button::keyPressEvent(QKeyEvent* event) {
  // Enter presses a focused button as Space does.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled() &&
      event->modifiers() == Qt::NoModifier) {
    // click() does not pass through my_sendAction(), so the interval does not apply to Enter.
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace ui

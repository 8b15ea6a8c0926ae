/*
 * Draws a spinner whose brightest spoke moves round once a second. An endless animation yields a
 * step number, a change of step stores the phase and asks for a repaint, and painting derives each
 * spoke's opacity from its distance behind that phase. Starting and stopping also control whether
 * the view is shown.
 */
#include "platform/ui/activity_indicator_view.h"

#include <QPainter>

#include "platform/ui/style.h"

namespace ui {
namespace {

constexpr int kSpokes = 12;

}  // namespace

ActivityIndicatorView::ActivityIndicatorView(IndicatorStyle style, QWidget* parent)
    : QWidget(parent),
      style_(style),
      color_(style == IndicatorStyle::Gray ? Style::textSecondary() : QColor(Qt::white)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  spin_.setStartValue(0);
  // The end is 12, not 11, so that each step lasts a twelfth of a second; the final 12 wraps to 0
  // below.
  spin_.setEndValue(kSpokes);
  spin_.setDuration(1000);
  spin_.setLoopCount(-1);
  connect(&spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const int phase = v.toInt() % kSpokes;
    if (phase != phase_) setPhase(phase);
  });
  setVisible(!hidesWhenStopped_);
}

int ActivityIndicatorView::diameter() const {
  return style_ == IndicatorStyle::WhiteLarge ? 37 : 20;
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  show();
  spin_.start();
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  spin_.stop();
  if (hidesWhenStopped_) hide();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (!animating_) setVisible(!hides);
}

void ActivityIndicatorView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ActivityIndicatorView::setPhase(int phase) {
  phase_ = phase;
  update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal d = diameter();
  p.translate(width() / 2.0, height() / 2.0);
  const qreal outer = d / 2;
  const qreal inner = outer * 0.48;
  const qreal thick = d * (style_ == IndicatorStyle::WhiteLarge ? 0.085 : 0.1);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the current phase is brightest; the ones behind it fade out.
    const int age = (phase_ - i + kSpokes) % kSpokes;
    QColor c = color_;
    // At phase 3, spoke 3 has age 0 and full opacity, spoke 2 has age 1, and spoke 4 has age 11
    // and 1 - 0.8 = 0.2 of the colour's alpha.
    c.setAlphaF(color_.alphaF() * (1.0 - 0.8 * age / (kSpokes - 1)));
    p.setPen(QPen(c, thick, Qt::SolidLine, Qt::RoundCap));
    p.save();
    p.rotate(i * 360.0 / kSpokes);
    // The round cap adds half the pen's width, so the line ends that much earlier to keep its tip
    // within the diameter.
    p.drawLine(QPointF(0, -inner), QPointF(0, -outer + thick / 2));
    p.restore();
  }
}

}  // namespace ui

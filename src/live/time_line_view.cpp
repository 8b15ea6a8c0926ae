#include "live/time_line_view.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/ui/focus_ring.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace live {
namespace {

constexpr double kDay = 86400;
constexpr double kCoarsestStep = 7200;
constexpr double kBandTop = TimeLineView::kTimeLabelH + 2;
constexpr double kFontSize = 13;
constexpr double kLabelHeight = 15;
constexpr double kLabelAir = 2;
// What + and - scale by: as much as one notch of the wheel with Ctrl.
const double kKeyZoom = std::pow(1.0015, 120);

double keyWindowWidth() {
  const ui::Window* key = ui::Window::keyWindow();
  return key ? key->width() : ui::Style::kScreenWidth;
}

// The five bands of the scale: mark step and base mark length.
struct Band {
  int step;
  double length;
};
constexpr Band kBands[] = {{7200, 15}, {3600, 15}, {1200, 10}, {600, 10}, {120, 5}};

}  // namespace

TimeLineView::TimeLineView(QWidget* parent, double screenWidth)
    : ui::View(parent),
      screenWidth_(screenWidth > 0 ? screenWidth : keyWindowWidth()),
      xScale0_(screenWidth_ / 12),
      referXScale_(xScale0_ / 2),
      minSecTimeScale_(xScale0_ / kCoarsestStep),
      secTimeScale1_(screenWidth_ / 15 / 3600),
      secTimeScale2_(screenWidth_ / 15 / 1200),
      secTimeScale3_(screenWidth_ / 15 / 600),
      maxSecTimeScale_(screenWidth_ / 15 / 120),
      xScale_(maxSecTimeScale_ * kCoarsestStep),
      secTimeScale_(maxSecTimeScale_),
      timeLabel_(new ui::Label(this)) {
  new ui::PanGestureRecognizer(this, [this](ui::GestureRecognizer& g) { updatePan(g); });
  new ui::PinchGestureRecognizer(this, [this](ui::GestureRecognizer& g) { updatePinch(g); });
  setFocusPolicy(Qt::TabFocus);
  // The label's rounded grey box is painted by the view under it.
  timeLabel_->setTextColor(Qt::white);
  timeLabel_->setAlignment(Qt::AlignHCenter);
  timeLabel_->setFont(ui::Style::systemFont(kFontSize));
  timeLabel_->setText(timeText(secTime_));
}

TimeLineView::~TimeLineView() = default;

QString TimeLineView::timeText(double time) {
  const int t = static_cast<int>(time);
  return QString::asprintf("%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
}

double TimeLineView::xOf(double time, double w) const {
  return w / 2 + (time - kReferTime) * secTimeScale_ + offetX_;
}

void TimeLineView::centreOn(double time) {
  secTime_ = time;
  offetX_ = -(secTime_ - kReferTime) * secTimeScale_;
  timeLabel_->setText(timeText(secTime_));
  update();
}

void TimeLineView::drawVideoTimeWithDataSource(std::vector<devices::VideoModel> list) {
  platform::MainQueue::async([view = QPointer<TimeLineView>(this), list = std::move(list)] {
    if (!view) return;
    view->dataSource_ = list;
    view->centreOn(list.empty() ? kReferTime : list.front().startTime);
  });
}

void TimeLineView::drawVideoTimeWithTime(int time) {
  DLOG("time line to %d", time);
  platform::MainQueue::async([view = QPointer<TimeLineView>(this), time] {
    // While an arrow moves the day, the seek goes where the keys put it, not where playing got.
    if (!view || view->arrowDown_ || time == view->tmpDrawTime_) return;
    view->tmpDrawTime_ = time;
    view->centreOn(time);
  });
}

void TimeLineView::updatePan(ui::GestureRecognizer& gesture) {
  const double s = secTimeScale_;
  switch (gesture.state()) {
    case ui::GestureRecognizer::State::Began:
      referOffetX_ = -(secTime_ - kReferTime) * s;
      // Until the first change the day stays where it is, should anything redraw.
      offetX_ = referOffetX_;
      leftOffetX_ = kReferTime * s;
      rightOffetX_ = -kReferTime * s;
      return;
    case ui::GestureRecognizer::State::Changed:
    case ui::GestureRecognizer::State::Ended: {
      const double tx = static_cast<ui::PanGestureRecognizer&>(gesture).translation().x();
      offetX_ = referOffetX_ + tx;
      // At either end the second is the end's own, not a quotient a rounding below it.
      if (offetX_ >= leftOffetX_) {
        offetX_ = leftOffetX_;
        secTime_ = 0;
      } else if (offetX_ <= rightOffetX_) {
        offetX_ = rightOffetX_;
        secTime_ = kDay;
      } else {
        secTime_ = kReferTime - offetX_ / s;
      }
      timeLabel_->setText(timeText(secTime_));
      update();
      if (gesture.state() == ui::GestureRecognizer::State::Ended) stopped();
      return;
    }
    default:
      return;
  }
}

void TimeLineView::stopped() {
  const int selected = selectedTime();
  delegate_.call(
      [selected](TimeLineViewDelegate& d) { d.didStopDragViewWithSelectedTime(selected); });
}

void TimeLineView::updatePinch(ui::GestureRecognizer& gesture) {
  switch (gesture.state()) {
    case ui::GestureRecognizer::State::Began:
      tmpXScale_ = xScale_;
      break;
    case ui::GestureRecognizer::State::Ended:
      tmpXScale_ = xScale_;
      logScale();
      break;
    case ui::GestureRecognizer::State::Changed: {
      const double f = static_cast<ui::PinchGestureRecognizer&>(gesture).scale();
      if (f <= 0) return;
      const double wanted = tmpXScale_ * f;
      setScale(wanted / kCoarsestStep);
      // Past a limit the pinch goes on from the limit, so turned back it scales at once.
      if (wanted < xScale0_ || wanted > maxSecTimeScale_ * kCoarsestStep) tmpXScale_ = xScale_ / f;
      return;
    }
    default:
      break;
  }
  offetX_ = -(secTime_ - kReferTime) * secTimeScale_;
  update();
}

void TimeLineView::logScale() const {
  DLOG("time line scale: %.0f s across the screen, %.6f points a second",
       screenWidth_ / secTimeScale_, secTimeScale_);
}

void TimeLineView::setScale(double secTimeScale) {
  xScale_ = std::clamp(secTimeScale * kCoarsestStep, xScale0_, maxSecTimeScale_ * kCoarsestStep);
  // The same quotient as the limits', so the whole-day scale is met exactly.
  secTimeScale_ = xScale_ / kCoarsestStep;
  offetX_ = -(secTime_ - kReferTime) * secTimeScale_;
  update();
}

int TimeLineView::markStep() const {
  const double s = secTimeScale_;
  if (s <= minSecTimeScale_) return kBands[0].step;
  if (s <= secTimeScale1_) return kBands[1].step;
  if (s <= secTimeScale2_) return kBands[2].step;
  if (s <= secTimeScale3_) return kBands[3].step;
  return kBands[4].step;
}

double TimeLineView::drawXScale() const { return secTimeScale_ * markStep(); }

std::vector<TimeLineView::Mark> TimeLineView::marks(double w) const {
  const double s = secTimeScale_;
  const int step = markStep();
  const double d = drawXScale();
  const double r = referXScale_;
  const double baseLength =
      std::find_if(std::begin(kBands), std::end(kBands), [step](const Band& b) {
        return b.step == step;
      })->length;

  std::vector<Mark> out;
  // The second of the day under x; a rounding just below a whole second counts as that second.
  auto timeAt = [&](double x) {
    double t = secTime_ + (x - w / 2) / s;
    if (t - std::trunc(t) > 0.9) t += 1;
    return t;
  };
  auto add = [&](double x, double t) {
    const int whole = static_cast<int>(t);
    const int minute = whole / 60 % 60;
    const int second = whole % 60;
    Mark mark{x, whole, baseLength, {}};
    if (minute == 0 && second == 0) {
      mark.length = 15;
    } else if (second == 0 && minute % 10 == 0) {
      mark.length = 10;
    }
    if (second == 0 && minute % 10 == 0) {
      const int hour = whole / 3600;
      bool shown = false;
      if (minute == 0) {
        shown = hour % 2 == 0 || s * 3600 >= xScale0_;
      } else if (minute == 20 || minute == 40) {
        shown = s * 1200 >= 2 * r;
      } else {
        shown = s * 600 >= 2 * r;
      }
      if (shown) mark.label = QString::asprintf("%02d:%02d", hour, minute);
    }
    out.push_back(std::move(mark));
  };

  // Both walks start near the visible area; the marks passed over lie beyond the margin. A view
  // wider than the screen it was made for walks from its own width.
  const double span = std::max(w, screenWidth_) + 2 * r;
  const int k0 = std::max(0, static_cast<int>(std::abs(offetX_) / d - span / d / 2));
  for (int k = k0;; ++k) {
    const double x = w / 2 + k * d + offetX_;
    if (x > w + r) break;
    if (x < -r) continue;
    const double t = timeAt(x);
    if (t > kDay + 1) break;
    add(x, t);
  }
  for (int k = k0 + 1;; ++k) {
    const double x = w / 2 - k * d + offetX_;
    if (x < -r) break;
    if (x > w + r) continue;
    const double t = timeAt(x);
    if (t < -1) break;
    add(x, t);
  }
  return out;
}

std::vector<TimeLineView::Stretch> TimeLineView::stretches(double w) const {
  const double r = referXScale_;
  std::vector<Stretch> out;
  for (const devices::VideoModel& model : dataSource_) {
    const double xa = std::max(-r, xOf(model.startTime, w));
    if (xa >= w + r) continue;
    const double width = xOf(model.endTime, w) - xa;
    // Also drops a recording across midnight, whose end second is not after its start.
    if (width <= 0) continue;
    out.push_back({xa, width});
  }
  return out;
}

void TimeLineView::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  timeLabel_->setGeometry(qRound((width() - kTimeLabelW) / 2), 0, static_cast<int>(kTimeLabelW),
                          static_cast<int>(kTimeLabelH));
}

void TimeLineView::keyPressEvent(QKeyEvent* event) {
  // Shift may be what types a +; with other modifiers the keys are the window's.
  const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
  const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
  if (others & ~Qt::ShiftModifier || (arrow && others)) {
    ui::View::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const int sign = event->key() == Qt::Key_Left ? -1 : 1;
      centreOn(std::clamp(secTime_ + sign * markStep(), 0.0, kDay));
      arrowDown_ = true;
      return;
    }
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      setScale(secTimeScale_ * kKeyZoom);
      logScale();
      return;
    case Qt::Key_Minus:
      setScale(secTimeScale_ / kKeyZoom);
      logScale();
      return;
    default:
      ui::View::keyPressEvent(event);
  }
}

void TimeLineView::keyReleaseEvent(QKeyEvent* event) {
  // A held arrow moves the day as a drag does and seeks once, when let go.
  if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && arrowDown_ &&
      !event->isAutoRepeat()) {
    arrowDown_ = false;
    stopped();
    return;
  }
  ui::View::keyReleaseEvent(event);
}

void TimeLineView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TimeLineView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void TimeLineView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void TimeLineView::paintEvent(QPaintEvent* event) {
  ui::View::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kGrey);
  p.drawRoundedRect(QRectF(timeLabel_->geometry()), kTimeLabelH / 2, kTimeLabelH / 2);
  p.setBrush(Qt::NoBrush);
  const QRectF rect(0, 0, width(), height());
  drawVideoTimeWithRect(p, rect);
  drawScaleAndTimeLabelWithRect(p, rect);
  drawAxisWithRect(p, rect);
  if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    ui::drawFocusRing(p, rect);
  }
}

void TimeLineView::drawVideoTimeWithRect(QPainter& p, const QRectF& rect) const {
  const double y1 = rect.height() - 1;
  // Without smoothing a rectangle is a plain span fill: a zoomed-out day has hundreds.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const Stretch& s : stretches(rect.width())) {
    p.fillRect(QRectF(s.x, kBandTop, s.width, y1 - kBandTop), kStretch);
  }
  p.restore();
}

void TimeLineView::drawScaleAndTimeLabelWithRect(QPainter& p, const QRectF& rect) const {
  const double y1 = rect.height() - 1;
  const QFont font = ui::Style::systemFont(kFontSize);
  p.setPen(QPen(kGrey, 1));
  for (const Mark& m : marks(rect.width())) {
    p.drawLine(QPointF(m.x, kBandTop), QPointF(m.x, kBandTop + m.length));
    p.drawLine(QPointF(m.x, y1), QPointF(m.x, y1 - m.length));
    if (m.label.isEmpty()) continue;
    QFont labelFont = font;
    // Measured with a little air, so that neighbours at the widest spacing never touch.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(m.label) + kLabelAir;
    if (textWidth > xScale0_) {
      labelFont.setPixelSize(std::max(1, qRound(kFontSize * xScale0_ / textWidth - 1)));
    }
    p.setFont(labelFont);
    p.drawText(QRectF(m.x - xScale0_ / 2, kBandTop + m.length, xScale0_, kLabelHeight),
               Qt::AlignCenter, m.label);
  }
}

void TimeLineView::drawAxisWithRect(QPainter& p, const QRectF& rect) const {
  const double w = rect.width();
  const double y1 = rect.height() - 1;
  p.setPen(QPen(kGrey, 1));
  p.drawLine(QPointF(0, kBandTop), QPointF(w, kBandTop));
  p.drawLine(QPointF(0, y1), QPointF(w, y1));
  p.setPen(QPen(kLightGrey, 8, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(w / 2, kBandTop), QPointF(w / 2, y1));
  p.setPen(QPen(QColor(0, 0, 255), 1, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(w / 2, kBandTop), QPointF(w / 2, y1));
}

}  // namespace live

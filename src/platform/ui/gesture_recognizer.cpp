/*
 * Turns a widget's input events into taps, long presses, pans, swipes and pinches. Each recogniser
 * filters its view's events: eventFilter notes the time of an input event and hands it to observe,
 * which sorts it into press, move, release, doubleClick or wheelZoom for the subclass to judge.
 * The subclass reports through fire, which runs the action, or gives up through fail, whose signal
 * releases a recogniser waiting on it. Pan speed, swipe length and the grouping of wheel notches
 * go by event timestamps, so late delivery does not distort them.
 */
#include "platform/ui/gesture_recognizer.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "platform/ui/run_loop_timer.h"

namespace ui {
namespace {

constexpr qreal kSlop = 10;              // points a tap or long press may wander
constexpr int kTapIntervalMs = 300;      // the most time between the taps of a multi-tap
constexpr qreal kSwipeDistance = 30;     // points a swipe travels before it counts
constexpr int kSwipeMaxMs = 500;         // a slower stroke is a drag, not a swipe
constexpr int kWheelGestureEndMs = 200;  // a wheel pinch ends this long after its last notch

}  // namespace

GestureRecognizer::GestureRecognizer(QWidget* view, Action action)
    : QObject(view), view_(view), action_(std::move(action)) {
  // A view that lets the mouse through would get no mouse events for the filter to see.
  view->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  view->installEventFilter(this);
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::requireGestureRecognizerToFail(GestureRecognizer* other) {
  mustFail_ = other;
  connect(other, &GestureRecognizer::failed, this, [this] {
    // The waiting action is taken out and cleared before it runs, so one failure runs it once and
    // it may defer another.
    if (auto run = std::move(deferred_)) {
      deferred_ = nullptr;
      run();
    }
  });
}

bool GestureRecognizer::waitingForOther() const { return !mustFail_.isNull(); }

void GestureRecognizer::runWhenOtherFails(std::function<void()> run) { deferred_ = std::move(run); }

// The action sees the state passed in; after a final state the recogniser returns to Possible,
// ready for the next gesture. state_ may be written after the action returns, so the action must
// not delete the recogniser directly.
void GestureRecognizer::fire(State state) {
  state_ = state;
  if (action_) action_(*this);
  if (state == State::Ended || state == State::Recognized || state == State::Cancelled) {
    state_ = State::Possible;
  }
}

void GestureRecognizer::fail() {
  state_ = State::Possible;
  emit failed();
}

bool GestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
  // Recognisers only watch mouse and wheel events, so every recogniser of the view sees them
  // all; touches a pinch uses are taken, or no more would come.
  if (watched != view_ || !enabled_) return false;
  if (event->isInputEvent())
    eventTime_ = static_cast<qint64>(static_cast<QInputEvent*>(event)->timestamp());
  const bool used = observe(event);
  return used && (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
                  event->type() == QEvent::TouchEnd);
}

// For mouse and wheel events the result does not affect delivery, since eventFilter holds back
// touch events alone.
bool GestureRecognizer::observe(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      return press(e->position());
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // A move has no button of its own, so the held buttons are tested instead.
      if (!(e->buttons() & Qt::LeftButton)) return false;
      return move(e->position());
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      return release(e->position());
    }
    case QEvent::MouseButtonDblClick:
      return doubleClick(static_cast<QMouseEvent*>(event)->position());
    case QEvent::Wheel: {
      auto* e = static_cast<QWheelEvent*>(event);
      if (!(e->modifiers() & Qt::ControlModifier) || e->angleDelta().y() == 0) return false;
      // Raising to the power of the delta makes equal turns cancel out: a notch of 120 scales by
      // about 1.2, and one of -120 undoes it.
      return wheelZoom(std::pow(1.0015, e->angleDelta().y()), e->position());
    }
    default:
      return false;
  }
}

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, Action action, int numberOfTaps)
    : GestureRecognizer(view, std::move(action)), taps_(std::max(1, numberOfTaps)) {
  window_.setSingleShot(true);
  window_.setInterval(kTapIntervalMs);
  // No further tap came in time. The failure reported here is what lets a single tap waiting on a
  // double tap run, about 300 ms after its release.
  connect(&window_, &QTimer::timeout, this, [this] {
    count_ = 0;
    fail();
  });
}

bool TapGestureRecognizer::press(QPointF p) {
  start_ = p;
  tracking_ = true;
  // The interval runs from release to the next press, so it must not expire while the button is
  // down.
  window_.stop();
  return true;
}

bool TapGestureRecognizer::move(QPointF p) {
  // Wandering off also forgets the earlier taps of a multi-tap.
  if (tracking_ && QLineF(start_, p).length() > kSlop) {
    tracking_ = false;
    count_ = 0;
    fail();
  }
  return tracking_;
}

// Qt sends the second press of a quick pair as a double click instead of a press; without this the
// second tap would not count.
bool TapGestureRecognizer::doubleClick(QPointF p) { return press(p); }

bool TapGestureRecognizer::release(QPointF p) {
  if (!tracking_) return false;
  tracking_ = false;
  if (++count_ < taps_) {
    window_.start();
    return true;
  }
  count_ = 0;
  setLocation(p);
  if (waitingForOther()) {
    runWhenOtherFails([this] { fire(State::Recognized); });
  } else {
    fire(State::Recognized);
  }
  return true;
}

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget* view, Action action,
                                                       int minimumPressMs)
    : GestureRecognizer(view, std::move(action)) {
  hold_.setSingleShot(true);
  hold_.setTimerType(Qt::PreciseTimer);
  hold_.setInterval(minimumPressMs);
  // Fires with the button still down, at the point of the press. From then on release gives Ended.
  connect(&hold_, &QTimer::timeout, this, [this] {
    began_ = true;
    setLocation(start_);
    fire(State::Began);
  });
}

bool LongPressGestureRecognizer::press(QPointF p) {
  start_ = p;
  began_ = false;
  hold_.start();
  return true;
}

bool LongPressGestureRecognizer::move(QPointF p) {
  // Once begun, the press may travel any distance; the slop applies only while the hold is still
  // being timed.
  if (began_) {
    setLocation(p);
    fire(State::Changed);
    return true;
  }
  if (hold_.isActive() && QLineF(start_, p).length() > kSlop) {
    hold_.stop();
    fail();
  }
  return false;
}

bool LongPressGestureRecognizer::release(QPointF p) {
  hold_.stop();
  if (!began_) return false;
  began_ = false;
  setLocation(p);
  fire(State::Ended);
  return true;
}

PanGestureRecognizer::PanGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action)) {}

void PanGestureRecognizer::setTranslation(QPointF t) {
  translation_ = t;
  // Moves the origin so that later moves count from the new value. With the pointer at 150 and a
  // translation of 0, a move to 160 reads 10, which lets an action take its travel in steps.
  start_ = last_ - t;
}

bool PanGestureRecognizer::press(QPointF p) {
  pressed_ = true;
  began_ = false;
  start_ = last_ = p;
  translation_ = velocity_ = QPointF();
  lastTime_ = eventTime();
  return false;
}

bool PanGestureRecognizer::move(QPointF p) {
  if (!pressed_) return false;
  // Taken as at least 1 ms, so two moves with the same timestamp do not divide by zero. Speed is
  // in points per second: 5 points in 10 ms is 500.
  const qreal dt = std::max<qint64>(1, eventTime() - lastTime_) / 1000.0;
  lastTime_ = eventTime();
  velocity_ = (p - last_) / dt;
  last_ = p;
  translation_ = p - start_;
  setLocation(p);
  if (!began_) {
    // start_ stays at the press, so the first translation reported already includes the slop that
    // was crossed.
    if (QLineF(start_, p).length() <= kSlop) return false;
    began_ = true;
    Tracking::begin();
    fire(State::Began);
  } else {
    fire(State::Changed);
  }
  return true;
}

bool PanGestureRecognizer::release(QPointF p) {
  pressed_ = false;
  if (!began_) return false;
  began_ = false;
  translation_ = p - start_;
  setLocation(p);
  fire(State::Ended);
  // Closes the Tracking::begin made in move, after the Ended action has run; a press that never
  // became a pan made none.
  Tracking::end();
  return true;
}

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget* view, Action action, Direction direction)
    : GestureRecognizer(view, std::move(action)), direction_(direction) {}

bool SwipeGestureRecognizer::press(QPointF p) {
  tracking_ = true;
  recognised_ = false;
  start_ = p;
  pressTime_ = eventTime();
  return false;
}

bool SwipeGestureRecognizer::move(QPointF p) {
  if (!tracking_) return false;
  const QPointF d = p - start_;
  // Travel along the swipe's direction, and across it.
  qreal along = 0;
  qreal across = 0;
  // y grows downwards, so Up and Left negate their axis to make travel the right way positive.
  switch (direction_) {
    case Direction::Right:
      along = d.x(), across = d.y();
      break;
    case Direction::Left:
      along = -d.x(), across = d.y();
      break;
    case Direction::Up:
      along = -d.y(), across = d.x();
      break;
    case Direction::Down:
      along = d.y(), across = d.x();
      break;
  }
  // Sideways drift may reach 10 points, or the forward travel once that is greater, which keeps
  // the stroke within 45 degrees. At 12 along and 15 across it is dropped; the failure is reported
  // on release.
  if (eventTime() - pressTime_ > kSwipeMaxMs || std::abs(across) > std::max(kSlop, along)) {
    tracking_ = false;
    return false;
  }
  if (along < kSwipeDistance) return false;
  // Tracking stops before the action runs, so a stroke fires once however far it goes on. It is
  // recognised with the button still down, and its location is where it started.
  tracking_ = false;
  recognised_ = true;
  setLocation(start_);
  fire(State::Ended);
  return true;
}

bool SwipeGestureRecognizer::release(QPointF) {
  // A touch that ends without the stroke fails only now, so a tap waiting on it runs after.
  tracking_ = false;
  if (!std::exchange(recognised_, false)) fail();
  return false;
}

PinchGestureRecognizer::PinchGestureRecognizer(QWidget* view, Action action)
    : GestureRecognizer(view, std::move(action)) {
  // Qt sends touch events only to widgets that ask for them.
  view->setAttribute(Qt::WA_AcceptTouchEvents);
  wheelEnd_.setSingleShot(true);
  wheelEnd_.setInterval(kWheelGestureEndMs);
  // A wheel has no release, so a quiet spell of 200 ms stands for the end.
  connect(&wheelEnd_, &QTimer::timeout, this, [this] { fire(State::Ended); });
}

bool PinchGestureRecognizer::wheelZoom(qreal factor, QPointF p) {
  setLocation(p);
  // Notches are grouped by their events' times: a loaded program may get to a burst late, or
  // to spaced notches all at once.
  if (wheelEnd_.isActive() && eventTime() - lastWheelTime_ >= kWheelGestureEndMs) {
    wheelEnd_.stop();
    fire(State::Ended);
  }
  lastWheelTime_ = eventTime();
  // The running timer doubles as the mark of a wheel pinch in progress. Each notch restarts it
  // below, and the scale builds up over the notches: two of 1.2 give 1.44.
  if (!wheelEnd_.isActive()) {
    // Began carries no scale, as a touch pinch's: the notch itself is the first change.
    scale_ = 1;
    fire(State::Began);
  }
  scale_ *= factor;
  wheelEnd_.start();
  fire(State::Changed);
  return true;
}

bool PinchGestureRecognizer::observe(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* e = static_cast<QNativeGestureEvent*>(event);
    // A trackpad zoom reports a change in scale, so 0.05 becomes a factor of 1.05 and follows the
    // wheel's path.
    if (e->gestureType() == Qt::ZoomNativeGesture) return wheelZoom(1 + e->value(), e->position());
  }
  if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
      event->type() == QEvent::TouchEnd) {
    auto* e = static_cast<QTouchEvent*>(event);
    if (e->points().size() == 2) {
      const QPointF a = e->points()[0].position();
      const QPointF b = e->points()[1].position();
      const qreal distance = QLineF(a, b).length();
      setLocation((a + b) / 2);
      // A startDistance_ of 0 means no touch pinch is running. The floor of 1 keeps it positive
      // even if the fingers start on one spot, so the division below holds. Fingers 100 apart that
      // spread to 150 give a scale of 1.5.
      if (startDistance_ <= 0) {
        startDistance_ = std::max<qreal>(1, distance);
        scale_ = 1;
        fire(State::Began);
      } else {
        scale_ = distance / startDistance_;
        fire(State::Changed);
      }
    }
    // Runs after the step above, so a last event that still has two points sends its Changed
    // before Ended.
    if (event->type() == QEvent::TouchEnd || e->points().size() < 2) {
      if (startDistance_ > 0) fire(State::Ended);
      startDistance_ = 0;
    }
    return true;
  }
  return GestureRecognizer::observe(event);
}

}  // namespace ui

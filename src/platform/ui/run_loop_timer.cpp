/*
 * Counts nested drags and holds back default-mode timers while the count is above zero. A timeout
 * during a drag only sets a flag; the end of the outermost drag emits ended(), and a timer with
 * that flag set then runs its action.
 */
#include "platform/ui/run_loop_timer.h"

namespace ui {

Tracking& Tracking::instance() {
  static Tracking tracking;
  return tracking;
}

void Tracking::begin() { ++instance().depth_; }

void Tracking::end() {
  Tracking& t = instance();
  // An unmatched end is ignored, so the count cannot drop below zero and hide a later drag.
  if (t.depth_ == 0) return;
  if (--t.depth_ == 0) emit t.ended();
}

RunLoopTimer::RunLoopTimer(int ms, bool repeats, Mode mode, std::function<void()> action,
                           QObject* parent)
    : QObject(parent), mode_(mode), action_(std::move(action)) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setSingleShot(!repeats);
  timer_.setInterval(ms);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (mode_ == Mode::Default && Tracking::active()) {
      // A flag, not a count: a repeating timer that times out five times in one drag runs once
      // after it.
      waiting_ = true;
      return;
    }
    fire();
  });
  connect(&Tracking::instance(), &Tracking::ended, this, [this] {
    if (waiting_) fire();
  });
}

void RunLoopTimer::start() {
  waiting_ = false;
  timer_.start();
}

void RunLoopTimer::invalidate() {
  waiting_ = false;
  timer_.stop();
}

void RunLoopTimer::fire() {
  waiting_ = false;
  if (action_) action_();
}

}  // namespace ui

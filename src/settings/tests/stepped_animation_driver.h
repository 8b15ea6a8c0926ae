#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace settings::testing {

// Animation time that moves only when the test moves it. Qt counts the real time between an
// animation's start and the first step in too, so an animation is never behind the steps: one
// still running half-way through its time is at least that long, and one done just past its
// time is at most that long.
class SteppedAnimationDriver : public QAnimationDriver {
 public:
  SteppedAnimationDriver() { install(); }
  ~SteppedAnimationDriver() override { uninstall(); }
  qint64 elapsed() const override { return now_; }
  void advanceTo(qint64 ms) {
    QCoreApplication::processEvents();  // the animation timer starts on the event loop
    now_ = ms;
    advance();
  }

 private:
  qint64 now_ = 0;
};

}  // namespace settings::testing

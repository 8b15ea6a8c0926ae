#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace platform::testing {

// Animation time that moves only when the test moves it. Qt may count some real time from
// before an animation's start in too, so an animation is never behind the steps: one done just
// past its time is at most that long, whatever the machine's load.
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

}  // namespace platform::testing

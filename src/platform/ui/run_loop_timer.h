#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

// The platform's run-loop modes, as far as the screens rely on them: while the user drags a
// list the loop runs in its tracking mode, and timers of the default mode wait for the drag to
// end; timers of the common modes fire regardless.
class Tracking : public QObject {
  Q_OBJECT

 public:
  static Tracking& instance();
  static bool active() { return instance().depth_ > 0; }
  // A drag starts and ends; nested drags count.
  static void begin();
  static void end();

 signals:
  void ended();

 private:
  int depth_ = 0;
};

// A main-thread timer without leeway that fires in the given mode.
class RunLoopTimer : public QObject {
  Q_OBJECT

 public:
  enum class Mode { Default, Common };

  RunLoopTimer(int ms, bool repeats, Mode mode, std::function<void()> action,
               QObject* parent = nullptr);
  void start();
  void invalidate();
  // Takes effect at the next start.
  void setInterval(int ms) { timer_.setInterval(ms); }
  bool isValid() const { return timer_.isActive() || waiting_; }
  // Runs the action now, as when the interval has passed; tests tick a timer this way.
  void fire();

 private:
  QTimer timer_;
  Mode mode_;
  std::function<void()> action_;
  bool waiting_ = false;  // fired during a drag, runs when it ends
};

}  // namespace ui

#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class Label;
class RunLoopTimer;
class View;
}  // namespace ui

namespace live {

// The dark pill on the live picture while a recording runs: a red "REC", a red dot flashing
// with each second recorded and the time recorded, mm:ss and from the first hour on hh:mm:ss.
// The time is what the recording's file plays, not the time since the start: frames that queue
// on a loaded machine reach the file late, and the count waits for them.
//
// The lamp is 20 high and as wide as its content; it widens once, at the first hour. It keeps
// its right edge where its owner put it, as the owner pins it by that edge. A lamp started out
// of the view tree shows itself on the main loop's next turn after its owner adds it to a view.
class RecordIndicationLampView : public QWidget {
  Q_OBJECT

 public:
  // A built lamp, hidden and idle.
  static RecordIndicationLampView* initView(QWidget* parent = nullptr);

  using Length = std::chrono::microseconds;

  // Start and stop; any thread (the view work is done on main). `recorded` tells how long the
  // recording's file plays so far; the lamp asks it on main.
  void show(std::function<Length()> recorded);
  void hidden();

  // The cycle that reads the recorded length, a few times a second.
  void addTimer();
  void removeTimer();
  void timerCall();
  void dotFlash();
  void refreshTimerlabel();

  ui::Label* titleLabel();
  ui::View* indicationDot();
  ui::Label* timerLabel();
  // The running timer, none while the lamp is stopped.
  ui::RunLoopTimer* timer() const { return timer_.get(); }
  // Whole seconds recorded (the timer label's tag).
  int64_t elapsedSeconds() const { return seconds_; }
  // The length counted: while running what the file plays so far, after a stop what
  // `recorded` tells then (the finished file's length). Main thread.
  Length elapsed() const { return recorded_ ? recorded_() : Length(0); }
  uint64_t isHoursCount() const { return isHoursCount_; }

  ~RecordIndicationLampView() override;

 protected:
  bool event(QEvent* event) override;

 private:
  explicit RecordIndicationLampView(QWidget* parent);
  void setupUI();
  void start(std::function<Length()> recorded);
  void stop();
  // The width the content needs: the timer label's right edge + 10.
  void updateWidthConstraint();

  ui::View* back_ = nullptr;  // the pill itself, rounded
  ui::Label* titleLabel_ = nullptr;
  ui::View* indicationDot_ = nullptr;
  ui::Label* timerLabel_ = nullptr;
  std::unique_ptr<ui::RunLoopTimer> timer_;
  std::function<Length()> recorded_;  // from the first start on
  int64_t seconds_ = 0;
  uint64_t isHoursCount_ = 0;
  bool running_ = false;
};

}  // namespace live

#pragma once

#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>

namespace ui {
class Label;
class RunLoopTimer;
class View;
}  // namespace ui

namespace live {

// The dark pill on the live picture while a recording runs: a red "REC", a red dot flashing
// once a second and the time recorded, mm:ss and from the first hour on hh:mm:ss.
//
// The lamp is 20 high and as wide as its content; it widens once, at the first hour. It keeps
// its right edge where its owner put it, as the owner pins it by that edge. A lamp started out
// of the view tree shows itself on the main loop's next turn after its owner adds it to a view.
class RecordIndicationLampView : public QWidget {
  Q_OBJECT

 public:
  // A built lamp, hidden and idle.
  static RecordIndicationLampView* initView(QWidget* parent = nullptr);

  using Clock = std::chrono::steady_clock;

  // Start and stop; any thread (the view work is done on main). The count runs from `since`,
  // the moment the recording's file got its first picture.
  void show(Clock::time_point since = Clock::now());
  void hidden();

  // The one-second cycle.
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
  // The time counted so far; zero while stopped. Main thread.
  Clock::duration elapsed() const { return running_ ? Clock::now() - since_ : Clock::duration(); }
  uint64_t isHoursCount() const { return isHoursCount_; }

  ~RecordIndicationLampView() override;

 protected:
  bool event(QEvent* event) override;

 private:
  explicit RecordIndicationLampView(QWidget* parent);
  void setupUI();
  void start(Clock::time_point since);
  void stop();
  // The width the content needs: the timer label's right edge + 10.
  void updateWidthConstraint();

  ui::View* back_ = nullptr;  // the pill itself, rounded
  ui::Label* titleLabel_ = nullptr;
  ui::View* indicationDot_ = nullptr;
  ui::Label* timerLabel_ = nullptr;
  std::unique_ptr<ui::RunLoopTimer> timer_;
  Clock::time_point since_;
  int64_t seconds_ = 0;
  uint64_t isHoursCount_ = 0;
  bool running_ = false;
};

}  // namespace live

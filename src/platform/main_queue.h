#pragma once

#include <functional>
#include <memory>

namespace platform {

class TimerHandle {
 public:
  TimerHandle() = default;
  // Stops the timer; a callback already running finishes, none runs after.
  void cancel();
  bool active() const;

 private:
  friend class MainQueue;
  struct State;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// The GUI thread's event loop, the one place that owns models and UI state.
// Every call is safe from any thread; the work always runs later on the main thread.
class MainQueue {
 public:
  static void async(std::function<void()> work);
  static TimerHandle after(int ms, std::function<void()> work);
  static TimerHandle every(int ms, std::function<void()> work);
  static bool isMain();

 private:
  static TimerHandle schedule(int ms, bool repeat, std::function<void()> work);
};

}  // namespace platform

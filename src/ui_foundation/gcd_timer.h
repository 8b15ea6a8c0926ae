#pragma once

#include <functional>

// The app's one-second countdowns. A start gives a count N and a tick callback; the callback
// gets N−1 at once, then N−2 a second later, and so on down to 0, on the main thread, and the
// countdown ends by itself. Each owner (the registration screen, a call manager, …) has its
// own countdown: a start replaces only the owner's running one and a cancel stops only it.
// Both may be called from any thread.
class GCDTimer {
 public:
  using Tick = std::function<void(int remaining)>;

  // A count of 0 or less ends at once with a single tick of 0.
  static void startCountdown(int count, Tick timer, const void* owner);
  // Stops the owner's countdown (no tick starts after this returns), then runs `completion`
  // at once on the calling thread, even when nothing was running.
  static void cancleCountdownTimer(const std::function<void()>& completion, const void* owner);
  // Whether the owner's countdown is still running.
  static bool isCounting(const void* owner);
  // The length of a tick, 1,000 ms; tests shorten it. Countdowns started later use it.
  static void setTickMs(int ms);
};

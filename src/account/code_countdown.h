#pragma once

#include "ui_foundation/gcd_timer.h"

namespace account {

// The one-second countdown of a verification-code button: the app's countdowns, unless a test
// counts on a clock of its own.
class CodeCountdown {
 public:
  virtual ~CodeCountdown() = default;
  virtual void start(int count, GCDTimer::Tick tick, const void* owner);
  virtual void cancel(const void* owner);
};

}  // namespace account

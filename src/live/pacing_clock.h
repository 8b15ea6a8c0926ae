#pragma once

#include <cstdint>
#include <memory>

namespace live {

// The display loop's sense of time: a monotonic clock and a sleep. Tests put a clock here whose
// sleeps move its time on, so the pacing can be checked without waiting.
class PacingClock {
 public:
  virtual ~PacingClock() = default;
  virtual int64_t nowUs() = 0;
  virtual void sleepMs(int ms) = 0;

  static std::shared_ptr<PacingClock> steady();
};

}  // namespace live

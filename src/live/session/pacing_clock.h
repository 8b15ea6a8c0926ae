#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace media {
class FrameRing;
}

namespace live {

// The display loop's sense of time: a monotonic clock and a wait. Tests put a clock here whose
// waits move its time on, so the pacing can be checked without waiting.
class PacingClock {
 public:
  virtual ~PacingClock() = default;
  virtual int64_t nowUs() = 0;
  // Waits until nowUs() reaches dueUs, or less once `wake` holds.
  virtual void waitUntil(int64_t dueUs, const std::function<bool()>& wake) = 0;

  // The steady clock. `wake` is checked whenever `ring` changes or is woken, so it may turn
  // true on the ring's count or on a stop whose setter wakes the ring.
  static std::shared_ptr<PacingClock> steady(media::FrameRing& ring);
};

}  // namespace live

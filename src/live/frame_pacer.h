#pragma once

#include <cstdint>
#include <functional>

#include "live/pacing_clock.h"

namespace live {

// The display loop's pacing: frames in groups of six, the k-th of a group drawn no earlier
// than 66 * (k + 1) ms after the group's clock started, with a 40 ms rest between groups; while
// 8 or more frames wait in the ring every frame restarts the clock and goes at once.
class FramePacer {
 public:
  static constexpr int kGroup = 6;
  static constexpr int kFrameMs = 66;
  static constexpr int kGroupRestMs = 40;
  static constexpr int kBacklog = 8;

  explicit FramePacer(PacingClock& clock) : clock_(clock) {}

  // Waits until frame number frameOfCount (frames drawn so far) may be drawn. False when
  // `stop` turned true while waiting.
  bool waitForTurn(int frameOfCount, const std::function<int()>& framesHeld,
                   const std::function<bool()>& stop);

  int64_t start() const { return start_; }

 private:
  PacingClock& clock_;
  int64_t start_ = 0;  // microseconds, the clock of the current group
};

}  // namespace live

#pragma once

#include <cstdint>
#include <functional>

#include "live/session/pacing_clock.h"

namespace live {

// The display loop's pacing by the times the device stamps on its frames: frame n is drawn no
// earlier than the anchor frame's draw plus (tn - t0), so the picture keeps the device's own
// rhythm whatever its frame rate. The first frame is the anchor and goes at once; a stamp that
// goes back, jumps more than a second ahead, or would hold a frame more than a second is a new
// anchor. When every frame of a second was ready more than 10 ms before its time (frames held
// in the ring behind it count as ready), the anchor moves that much earlier, so a first frame
// that came late does not hold the whole stream late.
// Frames without a stamp go 66 ms after the previous one. While 8 or more frames wait in the
// ring, a frame goes as soon as it is decoded.
class FramePacer {
 public:
  static constexpr int kFrameMs = 66;
  static constexpr int kBacklog = 8;
  static constexpr int64_t kMaxStepUs = 1'000'000;
  static constexpr int kSlackFrames = 15;
  static constexpr int64_t kSlackMarginUs = 10'000;

  explicit FramePacer(PacingClock& clock) : clock_(clock) {}

  // Waits until the frame stamped stampUs (microseconds; 0 for none) may be drawn. False when
  // `stop` turned true while waiting; then the frame does not count as drawn.
  bool waitForTurn(uint64_t stampUs, const std::function<int()>& framesHeld,
                   const std::function<bool()>& stop);

 private:
  // When the frame may go; anchors on it when it starts a new rhythm.
  int64_t dueUs(uint64_t stampUs, int64_t nowUs);
  // Notes how early a paced frame was ready; moves the anchor after kSlackFrames of them.
  void noteSlack(int64_t slackUs);

  PacingClock& clock_;
  bool drawn_ = false;  // a frame went since the pacer began
  int64_t lastUs_ = 0;  // the last frame's turn
  bool anchored_ = false;
  bool anchorPending_ = false;  // the frame waited for is the new anchor
  int64_t anchorUs_ = 0;
  uint64_t anchorStampUs_ = 0;
  uint64_t lastStampUs_ = 0;
  int64_t stepUs_ = 0;  // between the last two stamps
  int slackFrames_ = 0;
  int64_t minSlackUs_ = 0;
};

}  // namespace live

/*
 * Maps frame stamps to draw times on the local clock, measured from an anchor frame. waitForTurn
 * gets the time from dueUs, waits unless a backlog or `stop` releases it, then records the real
 * draw time for the next call.
 */
#include "live/frame_pacer.h"

namespace live {

int64_t FramePacer::dueUs(uint64_t stampUs, int64_t nowUs) {
  anchorPending_ = false;
  if (stampUs == 0) {
    anchored_ = false;
    return drawn_ ? lastUs_ + int64_t(kFrameMs) * 1000 : nowUs;
  }
  const bool inStep = anchored_ && stampUs >= lastStampUs_ && stampUs - lastStampUs_ <= kMaxStepUs;
  lastStampUs_ = stampUs;
  if (inStep) {
    // With an anchor stamped 500,000 and drawn at 1,000,000, stamp 540,000 is due at 1,040,000.
    const int64_t due = anchorUs_ + int64_t(stampUs - anchorStampUs_);
    if (due - nowUs <= kMaxStepUs) return due;
  }
  anchored_ = true;
  anchorPending_ = true;
  anchorStampUs_ = stampUs;
  return nowUs;
}

bool FramePacer::waitForTurn(uint64_t stampUs, const std::function<int()>& framesHeld,
                             const std::function<bool()>& stop) {
  const int64_t due = dueUs(stampUs, clock_.nowUs());
  auto mayGo = [&] { return framesHeld() >= kBacklog || stop(); };
  if (clock_.nowUs() < due && !mayGo()) clock_.waitUntil(due, mayGo);
  if (stop()) {
    // The frame is not drawn: the next one anchors afresh if this one was to.
    if (anchorPending_) anchored_ = false;
    return false;
  }
  lastUs_ = clock_.nowUs();
  if (anchorPending_) anchorUs_ = lastUs_;
  drawn_ = true;
  return true;
}

}  // namespace live

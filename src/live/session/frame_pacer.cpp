#include "live/session/frame_pacer.h"

#include <algorithm>

namespace live {

int64_t FramePacer::dueUs(uint64_t stampUs, int64_t nowUs) {
  anchorPending_ = false;
  if (stampUs == 0) {
    anchored_ = false;
    return drawn_ ? lastUs_ + int64_t(kFrameMs) * 1000 : nowUs;
  }
  const bool inStep = anchored_ && stampUs >= lastStampUs_ && stampUs - lastStampUs_ <= kMaxStepUs;
  stepUs_ = inStep ? int64_t(stampUs - lastStampUs_) : 0;
  lastStampUs_ = stampUs;
  if (inStep) {
    const int64_t due = anchorUs_ + int64_t(stampUs - anchorStampUs_);
    if (due - nowUs <= kMaxStepUs) return due;
  }
  anchored_ = true;
  anchorPending_ = true;
  anchorStampUs_ = stampUs;
  slackFrames_ = 0;
  return nowUs;
}

void FramePacer::noteSlack(int64_t slackUs) {
  minSlackUs_ = slackFrames_ == 0 ? slackUs : std::min(minSlackUs_, slackUs);
  if (++slackFrames_ < kSlackFrames) return;
  if (minSlackUs_ > kSlackMarginUs) anchorUs_ -= minSlackUs_ - kSlackMarginUs;
  slackFrames_ = 0;
}

bool FramePacer::waitForTurn(uint64_t stampUs, const std::function<int()>& framesHeld,
                             const std::function<bool()>& stop) {
  const int64_t now = clock_.nowUs();
  const int64_t due = dueUs(stampUs, now);
  auto mayGo = [&] { return framesHeld() >= kBacklog || stop(); };
  // The newest frame held behind this one was ready at least this long before its time.
  if (anchored_ && !anchorPending_) noteSlack(due - now + framesHeld() * stepUs_);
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

#include "live/frame_pacer.h"

#include <algorithm>

namespace live {

bool FramePacer::waitForTurn(int frameOfCount, const std::function<int()>& framesHeld,
                             const std::function<bool()>& stop) {
  const int k = frameOfCount % kGroup;
  if (k == 0 || framesHeld() >= kBacklog) start_ = clock_.nowUs();
  if (k == 0 && frameOfCount > 0) clock_.sleepMs(kGroupRestMs);
  const int64_t dueMs = int64_t(kFrameMs) * (k + 1);
  for (int64_t elapsedMs;
       (elapsedMs = (clock_.nowUs() - start_) / 1000) < dueMs && framesHeld() < kBacklog;) {
    if (stop()) return false;
    clock_.sleepMs(int(std::min<int64_t>(dueMs - elapsedMs, kCheckMs)));
  }
  return true;
}

}  // namespace live

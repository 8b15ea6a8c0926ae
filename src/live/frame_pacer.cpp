#include "live/frame_pacer.h"

namespace live {

bool FramePacer::waitForTurn(int frameOfCount, const std::function<int()>& framesHeld,
                             const std::function<bool()>& stop) {
  const int k = frameOfCount % kGroup;
  if (k == 0 || framesHeld() >= kBacklog) start_ = clock_.nowUs();
  if (k == 0 && frameOfCount > 0) clock_.sleepMs(kGroupRestMs);
  while ((clock_.nowUs() - start_) / 1000 < int64_t(kFrameMs) * (k + 1) &&
         framesHeld() < kBacklog) {
    if (stop()) return false;
    clock_.sleepMs(1);
  }
  return true;
}

}  // namespace live

/*
 * Implements the real pacing clock on std::chrono::steady_clock, waiting on the frame ring so that
 * a change there can end a wait early.
 */
#include "live/session/pacing_clock.h"

#include <chrono>

#include "media/frame_ring.h"

namespace live {
namespace {

using Steady = std::chrono::steady_clock;

class SteadyClock : public PacingClock {
 public:
  explicit SteadyClock(media::FrameRing& ring) : ring_(ring) {}

  int64_t nowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Steady::now().time_since_epoch())
        .count();
  }
  void waitUntil(int64_t dueUs, const std::function<bool()>& wake) override {
    // dueUs counts from the steady clock's own epoch, as nowUs() does, so it converts straight
    // back to a time point.
    ring_.waitUntil(Steady::time_point(std::chrono::microseconds(dueUs)), wake);
  }

 private:
  // Not owned: the ring must outlive this clock.
  media::FrameRing& ring_;
};

}  // namespace

std::shared_ptr<PacingClock> PacingClock::steady(media::FrameRing& ring) {
  return std::make_shared<SteadyClock>(ring);
}

}  // namespace live

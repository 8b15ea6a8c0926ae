/*
 * Gives the display loop one shared clock that reads the steady clock in microseconds and blocks
 * the calling thread to sleep. Only differences between readings carry meaning, not dates.
 */
#include "live/pacing_clock.h"

#include <chrono>
#include <thread>

namespace live {
namespace {

class SteadyClock : public PacingClock {
 public:
  int64_t nowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

std::shared_ptr<PacingClock> PacingClock::steady() {
  static const auto clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace live

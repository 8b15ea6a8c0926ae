/*
 * Hands both calls to GCDTimer, passing the owner each time so that cancel() can name whose
 * countdown to stop.
 */
#include "account/code_countdown.h"

namespace account {

void CodeCountdown::start(int count, GCDTimer::Tick tick, const void* owner) {
  GCDTimer::startCountdown(count, std::move(tick), owner);
}

void CodeCountdown::cancel(const void* owner) { GCDTimer::cancleCountdownTimer({}, owner); }

}  // namespace account

/*
 * Keeps one main-queue timer per owner pointer. A timer drops its entry before running its
 * callback, so the callback may start a new one for the same owner.
 */
#include "settings/time_outs.h"

namespace settings {

namespace {
std::shared_ptr<TimeOuts>& sharedSlot() {
  static auto slot = std::make_shared<TimeOuts>();
  return slot;
}
}  // namespace

std::shared_ptr<TimeOuts> TimeOuts::shared() { return sharedSlot(); }

void TimeOuts::setShared(std::shared_ptr<TimeOuts> timeOuts) {
  // Null puts a fresh default in place, so shared() never returns null.
  sharedSlot() = timeOuts ? std::move(timeOuts) : std::make_shared<TimeOuts>();
}

void TimeOuts::start(const void* owner, int ms, std::function<void()> fire) {
  cancel(owner);
  timers_[owner] = platform::MainQueue::after(ms, [this, owner, fire = std::move(fire)] {
    auto run = fire;  // erasing the handle may end this closure
    timers_.erase(owner);
    run();
  });
}

void TimeOuts::cancel(const void* owner) {
  auto it = timers_.find(owner);
  if (it == timers_.end()) return;
  it->second.cancel();
  timers_.erase(it);
}

}  // namespace settings

/*
 * Keeps one countdown per owner in a map guarded by slotsMutex; the owner pointer is only a key
 * and is never dereferenced. A start queues one step at once and a repeating timer for the rest.
 * Queued steps share ownership of their countdown, so it outlives its removal from the map.
 */
#include "ui_foundation/gcd_timer.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/main_queue.h"

namespace {

struct Countdown {
  std::atomic<bool> cancelled{false};
  int remaining = 0;  // main thread only
  GCDTimer::Tick tick;
  platform::TimerHandle timer;

  void cancel() {
    cancelled = true;
    timer.cancel();
  }
};

std::atomic<int> tickMs{1000};

std::mutex slotsMutex;
std::map<const void*, std::shared_ptr<Countdown>>& countdowns() {
  // Never deleted, so the map stays usable while static objects are destroyed at exit.
  static auto* owners = new std::map<const void*, std::shared_ptr<Countdown>>;
  return *owners;
}

// One tick on the main thread: count down, end at 0, then tell the owner.
void step(const std::shared_ptr<Countdown>& countdown, const void* owner) {
  // Stops a step that was already queued when the cancel came.
  if (countdown->cancelled) return;
  const int left = --countdown->remaining;
  if (left <= 0) {
    std::lock_guard lock(slotsMutex);
    auto it = countdowns().find(owner);
    // The owner may have restarted meanwhile; only this countdown's own entry may go.
    if (it != countdowns().end() && it->second == countdown) countdowns().erase(it);
    countdown->cancel();
  }
  // Runs outside the lock, so the callback may itself start or cancel a countdown.
  if (countdown->tick) countdown->tick(left);
}

}  // namespace

void GCDTimer::startCountdown(int count, Tick timer, const void* owner) {
  auto countdown = std::make_shared<Countdown>();
  // A count of 3 ticks 2, 1, 0; a count of 0 is raised to 1 and ticks 0 once.
  countdown->remaining = std::max(count, 1);
  countdown->tick = std::move(timer);
  {
    std::lock_guard lock(slotsMutex);
    auto& slot = countdowns()[owner];
    if (slot) slot->cancel();
    slot = countdown;
    countdown->timer =
        platform::MainQueue::every(tickMs, [countdown, owner] { step(countdown, owner); });
  }
  platform::MainQueue::async([countdown, owner] { step(countdown, owner); });
}

void GCDTimer::cancleCountdownTimer(const std::function<void()>& completion, const void* owner) {
  {
    std::lock_guard lock(slotsMutex);
    if (auto it = countdowns().find(owner); it != countdowns().end()) {
      it->second->cancel();
      countdowns().erase(it);
    }
  }
  if (completion) completion();
}

void GCDTimer::setTickMs(int ms) { tickMs = ms; }

bool GCDTimer::isCounting(const void* owner) {
  std::lock_guard lock(slotsMutex);
  return countdowns().count(owner) > 0;
}

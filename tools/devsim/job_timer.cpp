/*
 * Keeps jobs sorted by due time and runs them one after another on one thread, so a slow job
 * delays those behind it.
 */
#include "job_timer.h"

namespace devsim {

JobTimer::~JobTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void JobTimer::later(int ms, std::function<void()> job) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  jobs_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), std::move(job));
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  wake_.notify_all();
}

void JobTimer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto due = jobs_.begin()->first;
    if (std::chrono::steady_clock::now() < due) {
      // A new job wakes this wait early, and the loop then looks at the earliest job again.
      wake_.wait_until(lock, due);
      continue;
    }
    auto job = std::move(jobs_.begin()->second);
    jobs_.erase(jobs_.begin());
    // Unlocked, because a job may call later(), which takes this mutex.
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace devsim

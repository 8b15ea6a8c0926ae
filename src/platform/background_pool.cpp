#include "platform/background_pool.h"

#include <algorithm>

#include "platform/dlog.h"

namespace platform {

BackgroundPool& BackgroundPool::global() {
  // Long-running loops (read and display loops) live here, so keep enough threads that they
  // cannot starve short work even on a two-core machine.
  static BackgroundPool pool(std::max(8u, std::thread::hardware_concurrency()));
  return pool;
}

BackgroundPool::BackgroundPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

BackgroundPool::~BackgroundPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void BackgroundPool::async(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void BackgroundPool::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    try {
      work();
    } catch (const std::exception& e) {
      DLOG("background work threw %s", e.what());
    }
  }
}

}  // namespace platform

#include "platform/background_pool.h"

#include <algorithm>

namespace platform {

BackgroundPool& BackgroundPool::global() {
  // Long-running loops (read and display loops) live here, so keep enough threads that they
  // cannot starve short work even on a two-core machine.
  static BackgroundPool pool(std::max(8u, std::thread::hardware_concurrency()));
  return pool;
}

BackgroundPool::BackgroundPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([this] { work_.serve("background work"); });
}

BackgroundPool::~BackgroundPool() {
  work_.stop();
  for (auto& t : threads_) t.join();
}

void BackgroundPool::async(std::function<void()> work) { work_.push(std::move(work)); }

}  // namespace platform

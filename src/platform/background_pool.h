#pragma once

#include <functional>
#include <thread>
#include <vector>

#include "platform/work_queue.h"

namespace platform {

// The global background queue: concurrent work on a fixed set of threads.
class BackgroundPool {
 public:
  static BackgroundPool& global();

  explicit BackgroundPool(unsigned threads);
  ~BackgroundPool();
  BackgroundPool(const BackgroundPool&) = delete;
  BackgroundPool& operator=(const BackgroundPool&) = delete;

  void async(std::function<void()> work);

 private:
  WorkQueue work_;
  std::vector<std::thread> threads_;
};

}  // namespace platform

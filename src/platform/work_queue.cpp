/*
 * Hands work from pushing threads to serving ones through a deque, guarded together with the stop
 * flag by one mutex.
 */
#include "platform/work_queue.h"

#include "platform/dlog.h"

namespace platform {

void WorkQueue::push(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void WorkQueue::serve(const std::string& what) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      // Woken with nothing queued means stopping, so work queued before stop() still runs.
      if (work_.empty()) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    // The lock is released by now, so work may itself push.
    try {
      work();
    } catch (const std::exception& e) {
      DLOG("%s threw %s", what.c_str(), e.what());
    }
  }
}

void WorkQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

}  // namespace platform

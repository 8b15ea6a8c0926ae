#include "platform/serial_queue.h"

#include <future>

namespace platform {
namespace {

std::string workLabel(const std::string& name) { return "queue " + name + ": work"; }

}  // namespace

SerialQueue::SerialQueue(std::string name)
    : name_(std::move(name)), work_(std::make_shared<WorkQueue>()) {
  thread_ = std::thread([work = work_, label = workLabel(name_)] { work->serve(label); });
}

SerialQueue::~SerialQueue() {
  work_->stop();
  if (!thread_.joinable()) return;
  if (!isCurrent()) {
    thread_.join();
    return;
  }
  // The last owner let go in this queue's own work: the thread cannot join itself. What is
  // queued runs here, while the owner still stands as far as it does for any destruction; the
  // thread then finds its queue empty and ends on its own.
  work_->serve(workLabel(name_));
  thread_.detach();
}

void SerialQueue::async(std::function<void()> work) {
  bool ended;
  {
    std::lock_guard lock(endMutex_);
    ended = ended_;
    work_->push(std::move(work));
  }
  if (ended) work_->serve(workLabel(name_));
}

void SerialQueue::sync(std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  auto result = task.get_future();
  async([&task] { task(); });
  result.get();
}

void SerialQueue::end() {
  if (!thread_.joinable()) return;
  work_->stop();
  thread_.join();
  {
    std::lock_guard lock(endMutex_);
    ended_ = true;
  }
  // What came after the thread's last look.
  work_->serve(workLabel(name_));
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

}  // namespace platform

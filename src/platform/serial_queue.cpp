#include "platform/serial_queue.h"

#include <future>

namespace platform {

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
  thread_ = std::thread([this] { work_.serve("queue " + name_ + ": work"); });
}

SerialQueue::~SerialQueue() {
  work_.stop();
  thread_.join();
}

void SerialQueue::async(std::function<void()> work) { work_.push(std::move(work)); }

void SerialQueue::sync(std::function<void()> work) {
  std::packaged_task<void()> task(std::move(work));
  auto result = task.get_future();
  async([&task] { task(); });
  result.get();
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

}  // namespace platform

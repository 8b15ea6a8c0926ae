#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/work_queue.h"

namespace platform {

// A named FIFO of work run one item at a time on its own thread.
// Destruction runs what is already queued, then joins; it may happen on the queue itself.
class SerialQueue {
 public:
  explicit SerialQueue(std::string name);
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(std::function<void()> work);
  // Runs the work and waits for it. Never call it from the queue itself or with work that
  // needs the main thread while on the main thread.
  void sync(std::function<void()> work);
  const std::string& name() const { return name_; }
  bool isCurrent() const;

 private:
  const std::string name_;
  // Shared with the thread, which outlives a queue destroyed on it.
  std::shared_ptr<WorkQueue> work_;
  std::thread thread_;
};

}  // namespace platform

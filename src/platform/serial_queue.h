#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/work_queue.h"

namespace platform {

// A named FIFO of work run one item at a time on its own thread.
// Destruction runs what is already queued, then joins; it may happen on the queue itself.
// A queue that lives as long as the process is ended at the app's end instead (end()).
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
  // Runs what is already queued, then joins the thread (not from the queue itself). Work that
  // comes later runs on the caller's thread, sync included.
  void end();

 private:
  const std::string name_;
  // Shared with the thread, which outlives a queue destroyed on it.
  std::shared_ptr<WorkQueue> work_;
  std::thread thread_;
  // An add and the end take it, so nothing added meanwhile is left unrun.
  std::mutex endMutex_;
  bool ended_ = false;
};

}  // namespace platform

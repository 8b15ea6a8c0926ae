#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

// The FIFO behind the app's queues: owners push work, their threads serve it until stopped.
class WorkQueue {
 public:
  void push(std::function<void()> work);
  // Runs work on the calling thread until stop() and nothing is left. A throw is logged
  // under `what` and the next item runs.
  void serve(const std::string& what);
  // Lets every serving thread return once the queued work is done.
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
};

}  // namespace platform

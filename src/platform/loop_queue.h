#pragma once

#include <functional>
#include <memory>

class QThread;

namespace platform {

// Work for a thread that runs a Qt event loop, run there one item at a time in order.
// The work itself is handed over through a mutex of ours, so the thread sanitizer sees each
// hand-over; Qt only wakes the thread, with one empty posted event per item, which keeps the
// work in step with the other events posted to that thread.
class LoopQueue {
 public:
  explicit LoopQueue(QThread* thread);
  // Work not yet run is dropped; call it once the thread's loop no longer runs, or from it.
  ~LoopQueue();
  LoopQueue(const LoopQueue&) = delete;
  LoopQueue& operator=(const LoopQueue&) = delete;

  void async(std::function<void()> work);
  // Runs the work on the thread and waits for it; on that thread itself it runs at once.
  void sync(const std::function<void()>& work);
  bool isCurrent() const;

 private:
  class Receiver;
  QThread* const thread_;
  std::unique_ptr<Receiver> receiver_;
};

}  // namespace platform

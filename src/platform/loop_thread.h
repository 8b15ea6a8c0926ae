#pragma once

#include <QString>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/loop_queue.h"

namespace platform {

// A thread of its own that runs a Qt event loop, for objects that need one (sound streams and
// the timers that drive them). Work reaches it through a LoopQueue, and its start and end are
// handed over through a mutex of ours as well: Qt's own hand-overs use futexes that the thread
// sanitizer cannot see, so without them the thread's whole life would look unordered.
class LoopThread {
 public:
  // Returns once the thread's loop can take work.
  explicit LoopThread(const QString& name, QThread::Priority priority = QThread::InheritPriority);
  // Ends the loop once the work already queued has run, joins the thread, then deletes the
  // context with what is left of its children.
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  void async(std::function<void()> work) { work_->async(std::move(work)); }
  // Runs the work on the thread and waits for it; on the thread itself it runs at once.
  void sync(const std::function<void()>& work) { work_->sync(work); }
  bool isCurrent() const { return work_->isCurrent(); }
  // Lives on the thread: the parent for objects that live there.
  QObject* context() const { return context_; }

 private:
  class Thread;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;
  bool ownerDone_ = false;
  std::unique_ptr<Thread> thread_;
  QObject* context_;
  std::unique_ptr<LoopQueue> work_;
};

}  // namespace platform

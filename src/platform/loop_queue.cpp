#include "platform/loop_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <deque>
#include <future>
#include <mutex>

#include "platform/qt_only.h"

namespace platform {
namespace {

QEvent::Type wakeEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

class LoopQueue::Receiver : public QObject {
 public:
  void push(std::function<void()> work) {
    // Made before the hand-over, so that the receiving thread's lock also orders Qt's deleting
    // it there after the fact.
    auto* wake = new QEvent(wakeEvent());
    {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
    }
    runQtOnly([&] { QCoreApplication::postEvent(this, wake); });
  }

 protected:
  bool event(QEvent* e) override {
    std::function<void()> work;
    {
      // Taken before the event is read: the wake-up was made before the hand-over.
      std::lock_guard lock(mutex_);
      if (e->type() == wakeEvent() && !work_.empty()) {
        work = std::move(work_.front());
        work_.pop_front();
      }
    }
    if (e->type() != wakeEvent()) return QObject::event(e);
    if (work) work();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> work_;
};

LoopQueue::LoopQueue(QThread* thread) : thread_(thread), receiver_(std::make_unique<Receiver>()) {
  receiver_->moveToThread(thread);
}

LoopQueue::~LoopQueue() = default;

void LoopQueue::async(std::function<void()> work) { receiver_->push(std::move(work)); }

void LoopQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::packaged_task<void()> task(work);
  auto done = task.get_future();
  async([&task] { task(); });
  done.get();
}

bool LoopQueue::isCurrent() const { return QThread::currentThread() == thread_; }

}  // namespace platform

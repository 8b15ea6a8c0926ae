#include "platform/loop_thread.h"

namespace platform {

class LoopThread::Thread : public QThread {
 public:
  explicit Thread(LoopThread& owner) : owner_(owner) {}

 protected:
  void run() override {
    {
      std::lock_guard lock(owner_.mutex_);
      owner_.running_ = true;
    }
    owner_.changed_.notify_all();
    exec();
    // Qt closes the loop's wake-up descriptor after this returns, so the owner's last wake-up
    // (quit) must be seen to come first; and Qt's wait() for the end is a futex the sanitizer
    // cannot see, so the owner waits here too. Nothing of ours is touched after the unlock.
    std::unique_lock lock(owner_.mutex_);
    owner_.changed_.wait(lock, [this] { return owner_.ownerDone_; });
    owner_.running_ = false;
    owner_.changed_.notify_all();
  }

 private:
  LoopThread& owner_;
};

LoopThread::LoopThread(const QString& name, QThread::Priority priority)
    : thread_(std::make_unique<Thread>(*this)),
      context_(new QObject),
      work_(std::make_unique<LoopQueue>(thread_.get())) {
  thread_->setObjectName(name);
  context_->moveToThread(thread_.get());
  thread_->start(priority);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return running_; });
}

LoopThread::~LoopThread() {
  sync([] {});
  thread_->quit();
  {
    std::unique_lock lock(mutex_);
    ownerDone_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !running_; });
  }
  thread_->wait();
  work_.reset();
  delete context_;
}

}  // namespace platform

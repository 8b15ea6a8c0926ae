#pragma once

#include <QString>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/loop_queue.h"

class QTimer;

namespace media {

// A named thread with its own event loop on which Qt sound streams live, and a timer that
// drives them at a fixed period. Work posted to it runs in order.
class AudioPollThread {
 public:
  AudioPollThread(const QString& name, int periodMs);
  ~AudioPollThread();
  AudioPollThread(const AudioPollThread&) = delete;
  AudioPollThread& operator=(const AudioPollThread&) = delete;

  void async(std::function<void()> work);
  void sync(const std::function<void()>& work);
  // Calls tick every period until stopTicking; both only on this thread.
  void startTicking(std::function<void()> tick);
  void stopTicking();
  QObject* context() const { return context_; }
  bool isCurrent() const { return QThread::currentThread() == &thread_; }

 private:
  QThread thread_;
  QObject* context_;
  std::unique_ptr<platform::LoopQueue> work_;
  QTimer* timer_ = nullptr;
  int periodMs_;
};

}  // namespace media

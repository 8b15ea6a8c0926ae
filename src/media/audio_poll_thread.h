#pragma once

#include <QString>
#include <functional>

#include "platform/loop_thread.h"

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

  void async(std::function<void()> work) { thread_.async(std::move(work)); }
  void sync(const std::function<void()>& work) { thread_.sync(work); }
  // Calls tick every period until stopTicking; both only on this thread.
  void startTicking(std::function<void()> tick);
  void stopTicking();
  QObject* context() const { return thread_.context(); }
  bool isCurrent() const { return thread_.isCurrent(); }

 private:
  platform::LoopThread thread_;
  QTimer* timer_ = nullptr;
  int periodMs_;
};

}  // namespace media

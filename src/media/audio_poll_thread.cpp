#include "media/audio_poll_thread.h"

#include <QTimer>

namespace media {

AudioPollThread::AudioPollThread(const QString& name, int periodMs)
    : thread_(name), periodMs_(periodMs) {}

AudioPollThread::~AudioPollThread() {
  // Streams made on this thread are the context's children and go with it, on this thread.
  sync([this] {
    stopTicking();
    while (!context()->children().isEmpty()) delete context()->children().first();
  });
}

void AudioPollThread::startTicking(std::function<void()> tick) {
  stopTicking();
  timer_ = new QTimer(context());
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, context(), std::move(tick));
  timer_->start(periodMs_);
}

void AudioPollThread::stopTicking() {
  if (!timer_) return;
  timer_->stop();
  timer_->deleteLater();
  timer_ = nullptr;
}

}  // namespace media

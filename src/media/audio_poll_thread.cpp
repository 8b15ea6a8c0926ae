#include "media/audio_poll_thread.h"

#include <QTimer>

namespace media {

AudioPollThread::AudioPollThread(const QString& name, int periodMs)
    : context_(new QObject),
      work_(std::make_unique<platform::LoopQueue>(&thread_)),
      periodMs_(periodMs) {
  thread_.setObjectName(name);
  context_->moveToThread(&thread_);
  thread_.start();
}

AudioPollThread::~AudioPollThread() {
  // Streams made on this thread are the context's children and go with it, on this thread.
  sync([this] {
    stopTicking();
    while (!context_->children().isEmpty()) delete context_->children().first();
  });
  thread_.quit();
  thread_.wait();
  work_.reset();
  delete context_;
}

void AudioPollThread::async(std::function<void()> work) { work_->async(std::move(work)); }

void AudioPollThread::sync(const std::function<void()>& work) { work_->sync(work); }

void AudioPollThread::startTicking(std::function<void()> tick) {
  stopTicking();
  timer_ = new QTimer(context_);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, context_, std::move(tick));
  timer_->start(periodMs_);
}

void AudioPollThread::stopTicking() {
  if (!timer_) return;
  timer_->stop();
  timer_->deleteLater();
  timer_ = nullptr;
}

}  // namespace media

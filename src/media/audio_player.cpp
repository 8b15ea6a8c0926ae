#include "media/audio_player.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <cstring>

#include "media/start_qt_only.h"
#include "media/voice_format.h"
#include "platform/dlog.h"
#include "platform/qt_only.h"

namespace media {

AudioPlayer::AudioPlayer() {
  DLOG("kBytesPerFrame============:%lu, NUM_BUFFERS %d", 2UL, kBuffers);
  thread_.async([this] {
    QObject* parent = thread_.context();
    QAudioSink* sink = nullptr;
    // Only Qt's calls: its PulseAudio engine replaces the device records a new stream copies on
    // its own thread.
    platform::runQtOnly([&] {
      const QAudioDevice device = QMediaDevices::defaultAudioOutput();
      if (device.isNull()) return;
      sink = new QAudioSink(device, voiceFormat(), parent);
      sink->setBufferSize(kBuffers * kBufferBytes);
    });
    if (!sink) DLOG("no speaker: the player stays silent");
    queue_ = sink;
  });
}

AudioPlayer::~AudioPlayer() {
  DLOG("++++++=====++++++++++++====++++++++");
  dispose();
}

void AudioPlayer::setDelegate(std::weak_ptr<AudioPlayerGetBuffer> delegate) {
  delegate_.set(std::move(delegate));
}

void AudioPlayer::play() {
  thread_.async([this] {
    if (!queue_) return;
    if (output_) {
      // Qt's PulseAudio sink marks itself suspended before it corks the stream, and an
      // underflow the server reports meanwhile (the feeding has stopped) marks it idle on
      // PulseAudio's thread: resume() then does nothing and the stream stays corked, silent.
      // Suspending it again, the stream corked already, lets resume() uncork it.
      if (paused_ && queue_->state() != QAudio::SuspendedState) queue_->suspend();
      queue_->resume();
      paused_ = false;
    } else if ((output_ = startQtOnly(*queue_))) {
      // Three short primed buffers, as the queue starts with them.
      const QByteArray prime(kBuffers * kPrimeBytes, '\0');
      output_->write(prime);
    }
    if (output_) thread_.startTicking([this] { feed(); });
  });
}

void AudioPlayer::pause() {
  DLOG("pause");
  thread_.async([this] {
    thread_.stopTicking();
    if (queue_ && output_) {
      queue_->suspend();
      paused_ = true;
    }
  });
}

void AudioPlayer::dispose() {
  thread_.sync([this] {
    thread_.stopTicking();
    if (queue_) queue_->stop();
    delete queue_;
    queue_ = nullptr;
    output_ = nullptr;
    paused_ = false;
    pending_.clear();
  });
}

void AudioPlayer::feed() {
  // The server may grant less room than three whole buffers (it starts playing only once its
  // own share is filled), so a buffer goes out in pieces as room frees up.
  while (queue_ && output_ && queue_->bytesFree() > 0) {
    if (pending_.isEmpty()) {
      char buffer[kBufferBytes];
      pending_ = QByteArray(buffer, audioQueueOutput(buffer));
    }
    const qint64 written = output_->write(pending_);
    if (written <= 0) return;
    pending_.remove(0, written);
  }
}

int AudioPlayer::audioQueueOutput(char* buffer) {
  auto d = delegate_.lock();
  int len = 0;
  const int got = d ? d->getBuffer(buffer, &len) : 0;
  if (got > 0) return std::min(got, kBufferBytes);
  std::memset(buffer, 0, kBufferBytes);
  return kBufferBytes;
}

}  // namespace media

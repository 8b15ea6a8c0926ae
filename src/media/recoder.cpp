/*
 * Cuts the default microphone's byte stream into fixed 1,280-byte buffers and hands them to a
 * weakly held delegate. Set-up, start and pause are queued on one worker thread, whose ticks also
 * read the input, so the stream and the gathered bytes stay on that thread and need no lock. The
 * order matters: set-up creates the stream, the first start opens its input, and ticking begins
 * once there is an input to read.
 */
#include "media/recoder.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

#include "media/start_qt_only.h"
#include "media/voice_format.h"
#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/qt_only.h"

namespace media {

Recoder::Recoder() {
  thread_.async([this] { initRecorder(); });
}

Recoder::~Recoder() {
  DLOG("===========recod销毁了");
  thread_.sync([this] {
    thread_.stopTicking();
    if (queue_) queue_->stop();
  });
}

void Recoder::setM_delegate(std::weak_ptr<recordAudioDelegate> delegate) {
  delegate_.set(std::move(delegate));
}

void Recoder::initRecorder() {
  QObject* parent = thread_.context();
  QAudioSource* source = nullptr;
  // Only Qt's calls: its PulseAudio engine replaces the device records a new stream copies on
  // its own thread.
  platform::runQtOnly([&] {
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) return;
    source = new QAudioSource(device, voiceFormat(), parent);
    // Room for 4 x 1,280 = 5,120 bytes, which is 320 ms of sound at 16 bytes a millisecond.
    source->setBufferSize(kBuffers * kFrameSize);
  });
  if (!source) DLOG("no microphone: the recorder stays silent");
  queue_ = source;
}

void Recoder::start() {
  thread_.async([this] {
    auto& session = platform::AudioSession::sharedInstance();
    QString error;
    if (!session.setCategory(platform::AudioSession::Category::PlayAndRecord,
                             platform::AudioSession::DefaultToSpeaker, &error)) {
      DLOG("couldn't set audio category!, %s", qUtf8Printable(error));
    } else if (!session.setActive(true, 0, &error)) {
      DLOG("AudioSession setActive = YES failed, %s", qUtf8Printable(error));
    }
    if (!queue_) return;
    // input_ stays set through a pause, so a later start resumes the same stream instead of
    // opening it again.
    if (input_) {
      queue_->resume();
    } else {
      input_ = startQtOnly(*queue_);
    }
    DLOG("AudioQueueStart:ret:%d", input_ ? 0 : -1);
    if (input_) thread_.startTicking([this] { readInput(); });
  });
}

void Recoder::stop() {
  DLOG("SSSSSSSSS====SSSSSStop");
  pause();
}

void Recoder::pause() {
  thread_.async([this] {
    thread_.stopTicking();
    if (queue_ && input_) queue_->suspend();
  });
}

void Recoder::readInput() {
  if (!input_) return;
  const QByteArray bytes = input_->readAll();
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  size_t done = 0;
  // A tick can bring any number of bytes: with 3,000 pending, two buffers (2,560 bytes) go out and
  // 440 wait for the next tick.
  while (pending_.size() - done >= kFrameSize) {
    processAudioBuffer(pending_.data() + done, kFrameSize);
    done += kFrameSize;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(done));
}

void Recoder::processAudioBuffer(const char* data, int len) {
  // The strong reference keeps the delegate alive during the call; with no delegate the buffer is
  // dropped, not kept.
  auto d = delegate_.lock();
  if (d) d->sendAudioBuf(data, len);
}

}  // namespace media

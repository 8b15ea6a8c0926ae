/*
 * Captures microphone sound with Qt and passes it on as AAC packets or 8 kHz mono PCM. A tick on
 * audioQueue_ runs readCapture, which wraps the pending bytes for captureOutput; the
 * isG711Encoder_ flag then picks getAudioData or the AAC encoder, whose packets return through
 * gotAACEncodedData. The audio source and its device are handled in work given to that queue,
 * while the flags and start time are atomics. The delegate is held weakly and locked for each
 * delivery.
 */
#include "media/ovk_recoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDateTime>
#include <QMediaDevices>

#include "media/start_qt_only.h"
#include "platform/dlog.h"
#include "platform/qt_only.h"

namespace media {
namespace {

// Whole milliseconds scaled up, so stamps move in steps of 1000.
int64_t wallClockUs() { return QDateTime::currentMSecsSinceEpoch() * 1000; }

}  // namespace

std::shared_ptr<OvkRecoder> OvkRecoder::create() {
  std::shared_ptr<OvkRecoder> recoder(new OvkRecoder);
  recoder->setAudioCapture();
  return recoder;
}

OvkRecoder::~OvkRecoder() {
  audioQueue_.sync([this] {
    audioQueue_.stopTicking();
    if (session_) session_->stop();
    swr_free(&converter_);
  });
}

void OvkRecoder::setDelegate(std::weak_ptr<OvkRecoderDelegate> delegate) {
  delegate_.set(std::move(delegate));
}

std::shared_ptr<OvkRecoderDelegate> OvkRecoder::delegate() const { return delegate_.lock(); }

void OvkRecoder::setAudioCapture() {
  // weak_from_this is empty until a shared_ptr owns the object, so create must make one before
  // calling this.
  aacEncoder_.setDelegate(weak_from_this());
  audioQueue_.sync([this] {
    QObject* parent = audioQueue_.context();
    bool found = false, accepted = false;
    QAudioFormat format;
    QAudioSource* source = nullptr;
    // Only Qt's calls: its PulseAudio engine replaces the device records a new stream copies on
    // its own thread.
    platform::runQtOnly([&] {
      const QAudioDevice device = QMediaDevices::defaultAudioInput();
      if (device.isNull()) return;
      found = true;
      format = device.preferredFormat();
      // readCapture treats the bytes as int16_t, so the sample type is forced here and the changed
      // format then checked for support.
      format.setSampleFormat(QAudioFormat::Int16);
      accepted = device.isFormatSupported(format);
      if (accepted) source = new QAudioSource(device, format, parent);
    });
    if (!found) {
      DLOG("Error getting video input device: %s", "no microphone");
      return;
    }
    DLOG("[self.session canAddInput:audioInput] %d", accepted ? 1 : 0);
    if (!source) return;
    session_ = source;
    rate_ = format.sampleRate();
    channels_ = format.channelCount();
  });
}

// A start while recording restarts the capture and keeps the recording's start time.
void OvkRecoder::startOvkRecod() {
  if (running_) stopCapture();
  // The exchange succeeds only while startTime_ is 0, the value stopOvkRecod puts back.
  int64_t expected = 0;
  startTime_.compare_exchange_strong(expected, wallClockUs());
  running_ = true;
  audioQueue_.async([this] {
    if (!session_) return;
    input_ = startQtOnly(*session_);
    if (input_) audioQueue_.startTicking([this] { readCapture(); });
  });
}

void OvkRecoder::stopOvkRecod() {
  // Capture stops before the start time is zeroed: a packet timed against 0 would carry the whole
  // wall-clock time as its offset.
  stopCapture();
  startTime_ = 0;
}

void OvkRecoder::stopCapture() {
  running_ = false;
  audioQueue_.sync([this] {
    audioQueue_.stopTicking();
    if (session_) session_->stop();
    input_ = nullptr;
  });
}

void OvkRecoder::readCapture() {
  if (!input_) return;
  const QByteArray bytes = input_->readAll();
  if (bytes.size() < 2 * channels_) return;
  AudioSampleBuffer buffer;
  buffer.sampleRate = rate_;
  buffer.channels = channels_;
  const auto* s = reinterpret_cast<const int16_t*>(bytes.constData());
  // Integer division cuts a partial frame: 10 stereo bytes are 5 samples, of which 4 are kept.
  buffer.samples.assign(s, s + bytes.size() / 2 / channels_ * channels_);
  buffer.presentationTimeUs = wallClockUs();
  captureOutput(buffer, kAudioConnection);
}

void OvkRecoder::captureOutput(const AudioSampleBuffer& buffer, int connection) {
  if (isG711Encoder_) {
    getAudioData(buffer);
  } else if (connection == kAudioConnection) {
    aacEncoder_.encode(buffer);
  }
}

void OvkRecoder::getAudioData(const AudioSampleBuffer& buffer) {
  // Keeping the converter between blocks preserves its resampling state. After a failed setup it
  // is null, so the next block tries again.
  if (!converter_ || converterRate_ != buffer.sampleRate || converterChannels_ != buffer.channels) {
    swr_free(&converter_);
    AVChannelLayout in, out;
    av_channel_layout_default(&in, buffer.channels);
    av_channel_layout_default(&out, 1);
    if (swr_alloc_set_opts2(&converter_, &out, AV_SAMPLE_FMT_S16, 8000, &in, AV_SAMPLE_FMT_S16,
                            buffer.sampleRate, 0, nullptr) < 0 ||
        swr_init(converter_) < 0) {
      swr_free(&converter_);
      return;
    }
    converterRate_ = buffer.sampleRate;
    converterChannels_ = buffer.channels;
  }
  const int frames = buffer.frames();
  // 8 kHz mono never needs more room than the captured block had.
  std::vector<int16_t> pcm(
      std::max<size_t>(buffer.samples.size(), size_t(swr_get_out_samples(converter_, frames))));
  auto* out = reinterpret_cast<uint8_t*>(pcm.data());
  const auto* in = reinterpret_cast<const uint8_t*>(buffer.samples.data());
  const int got = swr_convert(converter_, &out, static_cast<int>(pcm.size()), &in, frames);
  // got counts mono samples of two bytes. 960 frames at 48 kHz yield about 160 samples, or 320
  // bytes; 0 means the resampler is still holding its input.
  if (got <= 0) return;
  if (auto d = delegate()) d->dealG711AudioData(reinterpret_cast<const char*>(pcm.data()), got * 2);
}

void OvkRecoder::gotAACEncodedData(const std::vector<uint8_t>& data, int64_t,
                                   const AACError* error) {
  DLOG("error:%s, data.length %ld", error ? error->message.c_str() : "(null)",
       static_cast<long>(data.size()));
  // The offset uses the time of delivery, not the timestamp argument, so it includes the encoding
  // delay.
  const int64_t offset = wallClockUs() - startTime_;
  if (error) return;
  if (auto d = delegate()) d->dealAudioData(data, offset);
}

}  // namespace media

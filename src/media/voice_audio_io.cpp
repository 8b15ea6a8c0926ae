#include "media/voice_audio_io.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDateTime>
#include <QMediaDevices>
#include <QTimer>
#include <cstring>

#include "media/voice_format.h"
#include "platform/dlog.h"
#include "platform/qt_only.h"

namespace media {
namespace {

// What the server holds for us: 100 ms each way. The first 80 ms of output are silence put
// in at the start, so from then on each period asks for one render.
constexpr int kSinkBufferBytes = 5 * VoiceAudioIO::kPeriodBytes;
constexpr int kPrerollBytes = 4 * VoiceAudioIO::kPeriodBytes;
constexpr int kSourceBufferBytes = 5 * VoiceAudioIO::kPeriodBytes;
constexpr int kTickMs = 20;

int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

struct VoiceStreams {
  QAudioSink* sink = nullptr;
  QIODevice* sinkIO = nullptr;
  QAudioSource* source = nullptr;
  QIODevice* sourceIO = nullptr;
};

// Only Qt's calls: its PulseAudio engine shares its device records with its own thread.
VoiceStreams openVoiceStreams(QObject* parent) {
  VoiceStreams streams;
  platform::runQtOnly([&] {
    const QAudioDevice out = QMediaDevices::defaultAudioOutput();
    const QAudioDevice in = QMediaDevices::defaultAudioInput();
    if (out.isNull() || in.isNull()) return;
    streams.sink = new QAudioSink(out, voiceFormat(), parent);
    streams.sink->setBufferSize(kSinkBufferBytes);
    streams.sinkIO = streams.sink->start();
    streams.source = new QAudioSource(in, voiceFormat(), parent);
    streams.source->setBufferSize(kSourceBufferBytes);
    streams.sourceIO = streams.source->start();
  });
  return streams;
}

void closeVoiceStreams(QAudioSink* sink, QAudioSource* source) {
  platform::runQtOnly([&] {
    if (source) {
      source->stop();
      source->deleteLater();
    }
    if (sink) {
      sink->stop();
      sink->deleteLater();
    }
  });
}

}  // namespace

VoiceAudioIO::VoiceAudioIO(InputCallback input, RenderCallback render)
    : input_(std::move(input)), render_(std::move(render)) {}

VoiceAudioIO::~VoiceAudioIO() {
  thread_.sync([this] { close(); });
}

void VoiceAudioIO::start() {
  running_ = true;
  thread_.async([this] { open(); });
}

void VoiceAudioIO::stop() {
  running_ = false;
  if (thread_.isCurrent()) {
    close();
  } else {
    thread_.async([this] { close(); });
  }
}

void VoiceAudioIO::open() {
  close();
  if (!running_) return;  // stopped before it could start
  running_ = true;
  const VoiceStreams streams = openVoiceStreams(thread_.context());
  sink_ = streams.sink;
  sinkIO_ = streams.sinkIO;
  source_ = streams.source;
  sourceIO_ = streams.sourceIO;
  if (sink_) {
    if (!sinkIO_ || !sourceIO_) {
      DLOG("sound server refused the voice streams; playing silence");
      close();
      running_ = true;
    } else {
      const QByteArray preroll(kPrerollBytes, '\0');
      sinkIO_->write(preroll);
    }
  }
  usesServer_ = sinkIO_ != nullptr;
  DLOG(usesServer_ ? "voice audio on the sound server" : "voice audio on silence");
  startedMs_ = nowMs();
  nullPlayed_ = nullCaptured_ = 0;
  captured_.clear();
  timer_ = new QTimer(thread_.context());
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, thread_.context(), [this] { tick(); });
  timer_->start(kTickMs);
}

// May run inside the timer's own tick, so objects go with deleteLater.
void VoiceAudioIO::close() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
  }
  timer_ = nullptr;
  closeVoiceStreams(sink_, source_);
  source_ = nullptr;
  sink_ = nullptr;
  sourceIO_ = sinkIO_ = nullptr;
  usesServer_ = false;
}

void VoiceAudioIO::tick() {
  // Playback first: the canceller must see what is played before the capture holding its echo.
  playDue();
  // A stop from the render callback has closed the streams (no timer then), and a start that
  // came since from another thread opens them anew later: there is nothing to capture now.
  if (running_ && timer_) captureDue();
}

void VoiceAudioIO::playDue() {
  int16_t period[kPeriodFrames];
  auto renderOne = [&] {
    if (!render_(period, kPeriodFrames)) std::memset(period, 0, sizeof period);
    if (echoOn_) echo_.analyzeRender(period, kPeriodFrames);
  };
  if (sinkIO_) {
    while (running_ && sink_ && sink_->bytesFree() >= kPeriodBytes) {
      renderOne();
      if (sinkIO_) sinkIO_->write(reinterpret_cast<const char*>(period), kPeriodBytes);
    }
    return;
  }
  // A stop from the render callback closes the unit (no timer then), and a start from another
  // thread may already have set it running again: the periods still due were the closed one's.
  const int64_t due = (nowMs() - startedMs_) * kSampleRate / 1000;
  while (running_ && timer_ && nullPlayed_ + kPeriodFrames <= due) {
    renderOne();
    nullPlayed_ += kPeriodFrames;
  }
}

void VoiceAudioIO::captureDue() {
  if (sourceIO_) {
    const QByteArray bytes = sourceIO_->readAll();
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
    captured_.insert(captured_.end(), samples, samples + bytes.size() / 2);
  } else {
    const int64_t due = (nowMs() - startedMs_) * kSampleRate / 1000;
    captured_.resize(captured_.size() + static_cast<size_t>(due - nullCaptured_), 0);
    nullCaptured_ = due;
  }
  size_t done = 0;
  while (running_ && timer_ && captured_.size() - done >= kPeriodFrames) {
    int16_t* period = captured_.data() + done;
    if (echoOn_) echo_.processCapture(period, kPeriodFrames, playbackDelayMs());
    input_(period, kPeriodFrames);
    done += kPeriodFrames;
  }
  captured_.erase(captured_.begin(), captured_.begin() + static_cast<ptrdiff_t>(done));
}

// Played sound waits in the server's buffer before it reaches the speaker.
int VoiceAudioIO::playbackDelayMs() const {
  if (!sink_) return 0;
  const int queued = static_cast<int>(sink_->bufferSize() - sink_->bytesFree());
  return std::max(0, queued) * 1000 / (kSampleRate * 2);
}

}  // namespace media

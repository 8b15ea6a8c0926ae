#include "media/voice_audio_io.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "media/pulse_voice_streams.h"
#include "platform/dlog.h"

namespace media {
namespace {

// What the server holds for us: 100 ms each way. The first 80 ms of output are silence put
// in at the start, so from then on each period asks for one render.
constexpr int kBufferBytes = 5 * VoiceAudioIO::kPeriodBytes;
constexpr int kPrerollBytes = 4 * VoiceAudioIO::kPeriodBytes;
constexpr int kTickMs = 20;
// Between looks for a server: a second, then twice as long each time none answers.
constexpr int64_t kFirstLookWaitMs = 1000;
constexpr int64_t kLongestLookWaitMs = 4000;

int64_t nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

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
  starting_ = true;
  nextLookMs_ = nowMs();
  lookWaitMs_ = kFirstLookWaitMs;
  lookForServer();
  timer_ = new QTimer(thread_.context());
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, thread_.context(), [this] { tick(); });
  timer_->start(kTickMs);
}

void VoiceAudioIO::lookForServer() {
  if (!opening_) {
    if (nowMs() < nextLookMs_) return;
    opening_ = PulseVoiceStreams::open(kBufferBytes);
  }
  const auto state = opening_ ? opening_->state() : PulseVoiceStreams::State::Failed;
  if (state == PulseVoiceStreams::State::Connecting) return;
  if (state == PulseVoiceStreams::State::Ready) {
    streams_ = std::move(opening_);
    const QByteArray preroll(kPrerollBytes, '\0');
    streams_->write(preroll.constData(), kPrerollBytes);
    DLOG(starting_ ? "voice audio on the sound server" : "voice audio on the sound server again");
    usesServer_ = true;
    serverLost_ = false;
    lookWaitMs_ = kFirstLookWaitMs;
  } else {
    opening_.reset();
    if (starting_) DLOG("voice audio on silence");
    nextLookMs_ = nowMs() + lookWaitMs_;
    lookWaitMs_ = std::min(2 * lookWaitMs_, kLongestLookWaitMs);
    if (!starting_) return;  // the pace on silence goes on
  }
  starting_ = false;
  restartPace();
}

void VoiceAudioIO::restartPace() {
  startedMs_ = nowMs();
  nullPlayed_ = nullCaptured_ = 0;
  captured_.clear();
}

// May run inside the timer's own tick, so the timer goes with deleteLater.
void VoiceAudioIO::close() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
  }
  timer_ = nullptr;
  streams_.reset();
  opening_.reset();
  starting_ = false;
  usesServer_ = false;
  serverLost_ = false;
}

void VoiceAudioIO::tick() {
  if (streams_ && streams_->state() != PulseVoiceStreams::State::Ready) {
    DLOG("the sound server went away: voice audio on silence until it is back");
    streams_.reset();
    usesServer_ = false;
    serverLost_ = true;
    restartPace();
    nextLookMs_ = nowMs();
    lookWaitMs_ = kFirstLookWaitMs;
  }
  if (!streams_) lookForServer();
  if (starting_) return;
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
  if (streams_) {
    while (running_ && streams_ && streams_->writable() >= kPeriodBytes) {
      renderOne();
      if (streams_) streams_->write(reinterpret_cast<const char*>(period), kPeriodBytes);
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
  if (streams_) {
    streams_->readInto(captured_);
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
  if (!streams_) return 0;
  return streams_->queued() * 1000 / (kSampleRate * 2);
}

}  // namespace media

#include "clip_player.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>

#include "media/h264_decoder.h"
#include "media/pulse_playback.h"
#include "media/view/eagl_view.h"
#include "media/yuv_picture_buffer.h"
#include "platform/dlog.h"

namespace events {

namespace {

constexpr int64_t kAudioAheadUs = 2000000;  // decoded sound kept ahead of the clock
constexpr size_t kVideoQueued = 240;        // packets read ahead of the pictures
constexpr int64_t kSoundLagUs = 250000;     // the most the pictures wait for the sound
constexpr int64_t kSoundBufferUs = 200000;  // what the sound server holds of the sound
// Between looks for a sound server that went away: a second, then twice as long each time none
// answers.
constexpr int64_t kFirstSoundLookWaitUs = 1000000;
constexpr int64_t kLongestSoundLookWaitUs = 4000000;

int64_t nowUs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.nsecsElapsed() / 1000;
}

// The decoded picture, as large as the view's buffer it is copied into: the decoder scales a
// larger one down to it.
std::shared_ptr<media::YuvPictureBuffer> pictureFor(media::EAGLView* view) {
  const auto shown = view ? view->getBuffer() : nullptr;
  return shown ? media::YuvPictureBuffer::make(shown->maxWidth(), shown->maxHeight())
               : media::YuvPictureBuffer::make();
}

}  // namespace

// The decoded sound, waiting for the sound server to take it.
class ClipPlayer::PcmSource {
 public:
  PcmSource(const QAudioFormat& format, int64_t fromUs) : format_(format), endUs_(fromUs) {}
  // Sound of the clip up to `endUs`.
  void append(int64_t endUs, const char* data, qint64 size) {
    std::lock_guard lock(mutex_);
    bytes_.append(data, size);
    endUs_ = endUs;
  }
  qint64 queued() const {
    std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  // Drops the sound queued for times before `us`: it would play late.
  void dropBefore(int64_t us) {
    std::lock_guard lock(mutex_);
    const int64_t headUs = endUs_ - format_.durationForBytes(qint32(bytes_.size()));
    if (us <= headUs) return;
    bytes_.remove(0, std::min<qint64>(bytes_.size(), format_.bytesForDuration(us - headUs)));
  }
  // Keeps at most `maxSize` bytes, the newest: a sound server that falls behind skips. Returns
  // the bytes skipped.
  qint64 trim(qint64 maxSize) {
    std::lock_guard lock(mutex_);
    const qint64 skipped = std::max<qint64>(0, bytes_.size() - maxSize);
    bytes_.remove(0, skipped);
    return skipped;
  }
  QByteArray take(qint64 maxSize) {
    std::lock_guard lock(mutex_);
    const QByteArray head = bytes_.left(std::max<qint64>(0, maxSize));
    bytes_.remove(0, head.size());
    return head;
  }

 private:
  const QAudioFormat format_;
  mutable std::mutex mutex_;
  QByteArray bytes_;
  int64_t endUs_;  // the clip's time where the queued sound ends
};

ClipPlayer::ClipPlayer(media::EAGLView* view, QObject* parent)
    : QObject(parent), view_(view), picture_(pictureFor(view)) {
  clockTimer_.setInterval(10);
  connect(&clockTimer_, &QTimer::timeout, this, &ClipPlayer::tick);
}

ClipPlayer::~ClipPlayer() { stopThreads(); }

bool ClipPlayer::open(const QString& path) {
  auto file = std::make_unique<ClipFile>();
  if (!file->open(path)) return false;
  decoder_ = std::make_unique<media::H264Decoder>();
  if (!decoder_->initDecoder(file->width(), file->height())) return false;
  file_ = std::move(file);
  return true;
}

void ClipPlayer::play(double second) {
  if (!file_) return;
  stopThreads();
  const int64_t whole = int64_t(std::max(0.0, second));
  startUs_ = whole * 1000000;
  file_->seek(whole);
  decoder_ = std::make_unique<media::H264Decoder>();
  decoder_->initDecoder(file_->width(), file_->height());
  {
    std::lock_guard lock(mutex_);
    videoQueue_.clear();
    readerDone_ = picturesDone_ = endReported_ = false;
  }
  closeSound();
  soundPlayedBeforeUs_ = 0;
  source_.reset();
  waitingForSound_ = hasAudio();
  if (hasAudio()) {
    source_ = std::make_unique<PcmSource>(file_->audioFormat(), startUs_);
    nextSoundLookUs_ = nowUs();
    soundLookWaitUs_ = kFirstSoundLookWaitUs;
  }
  clockUs_ = startUs_;
  audioEndUs_ = startUs_;
  soundAheadUs_ = 0;
  soundSkippedUs_ = 0;
  shown_ = 0;
  lastShownUs_ = -1;
  reportedSecond_ = -1;
  running_ = true;
  playing_ = true;
  reader_ = std::thread([this] { readLoop(); });
  pictures_ = std::thread([this] { pictureLoop(); });
  followSound();
  wallBaseUs_ = nowUs();
  clockTimer_.start();
}

void ClipPlayer::pause() {
  if (!playing_) return;
  playing_ = false;
  clockTimer_.stop();
  stopThreads();
  closeSound();
}

void ClipPlayer::stopThreads() {
  running_ = false;
  wake_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (pictures_.joinable()) pictures_.join();
}

void ClipPlayer::followSound() {
  if (!source_) return;
  const int64_t now = nowUs();
  if (!sound_) {
    if (now < nextSoundLookUs_) return;
    const auto& format = file_->audioFormat();
    sound_ = media::PulsePlayback::open(format.sampleRate(), format.channelCount(),
                                        format.bytesForDuration(kSoundBufferUs));
  }
  const auto state = sound_ ? sound_->state() : media::PulsePlayback::State::Failed;
  if (state == media::PulsePlayback::State::Connecting) return;
  // The sound server may take a while to answer: the wall clock counts from when it has.
  if (waitingForSound_) wallBaseUs_ = now;
  waitingForSound_ = false;
  if (state == media::PulsePlayback::State::Failed) {
    if (soundOnServer_)
      DLOG("the sound server went away: the clip plays on silent until it is back");
    closeSound();
    nextSoundLookUs_ = now + soundLookWaitUs_;
    soundLookWaitUs_ = std::min(2 * soundLookWaitUs_, kLongestSoundLookWaitUs);
    return;
  }
  if (!soundOnServer_) {
    // The sound goes on from the picture's time: what was decoded for the time gone by is late.
    if (clockUs_ > startUs_) DLOG("the clip's sound is on the sound server again");
    source_->dropBefore(clockUs_);
    soundBaseUs_ = clockUs_;
    soundOnServer_ = true;
    soundLookWaitUs_ = kFirstSoundLookWaitUs;
  }
  soundPlayedUs_ = sound_->playedUs();
  const auto& format = file_->audioFormat();
  soundSkippedUs_ +=
      format.durationForBytes(qint32(source_->trim(format.bytesForDuration(2 * kAudioAheadUs))));
  const QByteArray pcm = source_->take(sound_->writable());
  if (!pcm.isEmpty()) sound_->write(pcm.constData(), int(pcm.size()));
}

void ClipPlayer::closeSound() {
  sound_.reset();
  soundOnServer_ = false;
  soundPlayedBeforeUs_ += soundPlayedUs_;
  soundPlayedUs_ = 0;
}

void ClipPlayer::tick() {
  if (!playing_) return;
  followSound();
  bool soundLeft = false;
  if (soundOnServer_) {
    std::lock_guard lock(mutex_);
    soundLeft = !readerDone_ || source_->queued() > 0;
  } else if (source_) {
    source_->dropBefore(clockUs_);  // no server takes it: the rest of the clip goes silent
  }
  const int64_t wall = startUs_ + (nowUs() - wallBaseUs_);
  if (waitingForSound_) {
    clockUs_ = startUs_;
  } else if (soundLeft) {
    // The sound played is the clock; a sound server falling far behind does not hold the
    // pictures back.
    clockUs_ = std::max({clockUs_.load(), soundBaseUs_ + soundPlayedUs_, wall - kSoundLagUs});
  } else {
    clockUs_ = std::max(clockUs_.load(), wall);
  }
  wake_.notify_all();
  const int64_t shown = lastShownUs_;
  if (shown >= 0 && shown / 1000000 != reportedSecond_) {
    reportedSecond_ = shown / 1000000;
    emit secondReached(double(shown) / 1e6);
  }
  bool ended = false;
  {
    std::lock_guard lock(mutex_);
    ended = picturesDone_ && !soundLeft && !endReported_;
    if (ended) endReported_ = true;
  }
  if (ended) {
    pause();
    emit finished();
  }
}

void ClipPlayer::readLoop() {
  const auto video = [this](VideoPacket packet) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !running_ || videoQueue_.size() < kVideoQueued; });
    videoQueue_.push_back(std::move(packet));
    wake_.notify_all();
  };
  const auto sound = [this](int64_t endUs, std::span<const uint8_t> pcm) {
    audioEndUs_ = endUs;
    soundAheadUs_ = std::max(soundAheadUs_.load(), endUs - clockUs_.load());
    if (!pcm.empty())
      source_->append(endUs, reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size()));
  };
  while (running_ && file_->read(video, sound, startUs_)) {
    // Sound far ahead of the clock: let the clock catch up first.
    if (source_) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !running_ || audioEndUs_ - clockUs_ < kAudioAheadUs; });
    }
  }
  std::lock_guard lock(mutex_);
  readerDone_ = true;
  wake_.notify_all();
}

void ClipPlayer::pictureLoop() {
  while (running_) {
    VideoPacket packet;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return !running_ || !videoQueue_.empty() || readerDone_; });
      if (!running_) return;
      if (videoQueue_.empty()) break;
      packet = std::move(videoQueue_.front());
      videoQueue_.pop_front();
      wake_.notify_all();
    }
    int width = 0, height = 0;
    bool got = false;
    // The decoder holds the picture buffer while it writes.
    got = decoder_->decodeH264Data(packet.bytes.data(), picture_.get(), width, height,
                                   int(packet.bytes.size()), 1);
    if (!got || packet.ptsUs < startUs_) continue;  // before the second asked for
    {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::milliseconds(500),
                     [&] { return !running_ || clockUs_ >= packet.ptsUs; });
      while (running_ && clockUs_ < packet.ptsUs)
        wake_.wait_for(lock, std::chrono::milliseconds(20));
      if (!running_) return;
    }
    if (auto target = view_ ? view_->getBuffer() : nullptr) {
      {
        // Always this order: the decoder takes only the first, the view only the second.
        std::lock_guard ours(*picture_);
        std::lock_guard theirs(*target);
        const media::YuvPlaneLayout layout{width, height};
        memcpy(target->data(), picture_->data(), layout.totalSize());
        target->setPictureSize(width, height);
      }
      view_->showYUV(width, height);
      lastShownUs_ = packet.ptsUs;
      ++shown_;
    }
  }
  std::lock_guard lock(mutex_);
  picturesDone_ = true;
}

}  // namespace events

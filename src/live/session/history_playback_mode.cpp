#include "live/session/history_playback_mode.h"

#include <chrono>
#include <vector>

#include "live/session/live_session.h"
#include "platform/main_queue.h"

namespace live {
namespace {

constexpr auto kPictureInterval = std::chrono::milliseconds(40);

}  // namespace

HistoryPlaybackMode::HistoryPlaybackMode(LiveSession& session, PictureSink& pictures)
    : session_(session), pictures_(pictures) {}

HistoryPlaybackMode::~HistoryPlaybackMode() {
  // What is still queued is dropped, before the session's parts the frames use go.
  {
    std::lock_guard lock(intervalLock_);
    ++generation_;
  }
  intervalCut_.notify_all();
  relayPlaybackQueue_.reset();
}

void HistoryPlaybackMode::setOn(bool on) {
  {
    std::lock_guard lock(intervalLock_);
    on_ = on;
  }
  intervalCut_.notify_all();
}

void HistoryPlaybackMode::play(uint64_t windowEndUs, SecondOfDay secondOfDay) {
  {
    std::lock_guard lock(secondOfDayLock_);
    secondOfDay_ = std::move(secondOfDay);
  }
  ++plays_;
  playWindowEndUs_ = windowEndUs;
}

void HistoryPlaybackMode::endFrames() {
  {
    std::lock_guard lock(intervalLock_);
    ++generation_;
  }
  intervalCut_.notify_all();
  if (relayPlaybackQueue_) relayPlaybackQueue_->sync([] {});
}

void HistoryPlaybackMode::receivedHistoryPlaybackH264Data(const uint8_t* data, int length,
                                                          std::optional<uint64_t> timeUs) {
  if (length <= 0) return;
  if (!platform::MainQueue::isMain()) {
    playbackFrame(data, length, timeUs);
    return;
  }
  // Relay frames reach main, which never decodes, draws or waits: a copy goes to a queue.
  if (!relayPlaybackQueue_) {
    relayPlaybackQueue_ = std::make_unique<platform::SerialQueue>("playbackFrames");
  }
  relayPlaybackQueue_->async([this, timeUs, generation = uint64_t(generation_),
                              frame = std::vector<uint8_t>(data, data + length)] {
    if (on_ && generation == generation_) playbackFrame(frame.data(), int(frame.size()), timeUs);
  });
}

void HistoryPlaybackMode::playbackFrame(const uint8_t* data, int length,
                                        std::optional<uint64_t> timeUs) {
  if (state_ == kStopped) return;
  // Not the recording asked for: a live frame still on its way, or one before any play. A
  // recording may begin with a key frame before the window, never after its end.
  if (timeUs && *timeUs >= playWindowEndUs_) return;
  const uint64_t generation = generation_;
  int width = 0;
  int height = 0;
  int made = 0;
  // The first frame after the counters were reset is never drawn.
  bool drawn = false;
  {
    std::lock_guard writer(session_.loops().pictureWriter());
    const int count = session_.loops().countPlaybackFrame(length);
    if (const auto buffer = pictures_.getBuffer()) {
      made = session_.avDataCodec()->decodeH264Data(data, buffer.get(), width, height, length, 1);
    }
    if (made == 1 && count > 1 && state_ != kStopped) {
      session_.loops().setVideoSize(width, height);
      pictures_.showYUV(width, height);
      ++picturesShown_;
      drawn = true;
    }
  }
  if (drawn) {
    emit pictureShown();
    waitPictureInterval(generation);
  }
  if (timeUs) refreshHistoyrPlaybackView(*timeUs);
}

void HistoryPlaybackMode::waitPictureInterval(uint64_t generation) {
  std::unique_lock lock(intervalLock_);
  intervalCut_.wait_for(lock, kPictureInterval, [&] { return !on_ || generation != generation_; });
}

void HistoryPlaybackMode::refreshHistoyrPlaybackView(uint64_t timeUs) {
  int second = 0;
  {
    std::lock_guard lock(secondOfDayLock_);
    if (!secondOfDay_) return;
    second = secondOfDay_(timeUs);
  }
  if (uint64_t(second) < playbackLastTime_) {
    playbackWentBack();
    return;
  }
  playbackLastTime_ = uint64_t(second);
  emit playbackSecond(second);
}

void HistoryPlaybackMode::playbackWentBack() {
  // Frames are dropped from here on; the stop itself is main's work.
  playbackLastTime_ = 0;
  state_ = kStopped;
  emit wentBack(plays_);
}

}  // namespace live

#include "live/session/history_playback_mode.h"

#include <chrono>
#include <vector>

#include "live/session/live_session.h"
#include "live/session/live_stream_reader.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace live {
namespace {

constexpr auto kPictureInterval = std::chrono::milliseconds(40);
// How far a frame's time may lie after the one before and still follow on from it.
constexpr uint64_t kFollowsOnUs = 5'000'000;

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
  if (on) liveFlowing_ = true;
  {
    std::lock_guard lock(intervalLock_);
    on_ = on;
  }
  intervalCut_.notify_all();
}

int HistoryPlaybackMode::askForListPage(uint64_t startUs, uint64_t endUs) {
  listRequests_.push_back({listDay_, startUs});
  return session_.sendPlaybackVideoListInstruction(startUs, endUs);
}

std::optional<HistoryPlaybackMode::ListPage> HistoryPlaybackMode::listReplied(
    std::span<const uint8_t> payload) {
  if (listRequests_.empty()) return std::nullopt;
  const ListRequest request = listRequests_.front();
  listRequests_.pop_front();
  if (request.day != listDay_) return std::nullopt;
  return ListPage{request.startUs, devlink::FH61RecM_RECINFO_t::decodeList(payload)};
}

int HistoryPlaybackMode::requestPlay(uint64_t startUs, uint64_t endUs, SecondOfDay secondOfDay) {
  play(endUs, std::move(secondOfDay));
  return session_.sendPlaybackVideoDataInstruction(startUs, endUs);
}

int HistoryPlaybackMode::requestStop() {
  state_ = kStopped;
  stopsOut_.push_back(plays_);
  return session_.sendStopPlaybackInstruction();
}

void HistoryPlaybackMode::stopReplied(std::span<const uint8_t> payload) {
  // The stop it answers; one that comes unasked is taken as answering the latest play.
  uint64_t playsBefore = plays_;
  if (!stopsOut_.empty()) {
    playsBefore = stopsOut_.front();
    stopsOut_.pop_front();
  }
  // An empty reply confirms nothing; nor does one whose stop a play request has followed.
  const bool stopped = !payload.empty() && payload[0] == 0;
  std::weak_ptr<LiveSession> weak = session_.weak_from_this();
  platform::MainQueue::async([weak, stopped, playsBefore] {
    const auto session = weak.lock();
    if (!session) return;
    auto& mode = session->historyPlayback();
    if (stopped && playsBefore == mode.plays_) mode.state_ = kStopped;
    emit mode.stopAnswered(mode.state_);
  });
}

void HistoryPlaybackMode::play(uint64_t windowEndUs, SecondOfDay secondOfDay) {
  {
    std::lock_guard lock(secondOfDayLock_);
    secondOfDay_ = std::move(secondOfDay);
  }
  playWindowEndUs_ = windowEndUs;
  playFollowsLive_ = liveFlowing_;
  liveFlowing_ = false;
  ++plays_;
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
  if (timeUs && !isRecordingFrame(data, length, *timeUs)) return;
  if (state_ == kStopped) return;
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
    // What a play shows, for whoever reads the log: the recorded instant of its first picture.
    if (const uint64_t play = plays_; timeUs && loggedPlay_.exchange(play) != play) {
      DLOG("playback picture of play %llu at %llu", static_cast<unsigned long long>(play),
           static_cast<unsigned long long>(*timeUs));
    }
    emit pictureShown();
    waitPictureInterval(generation);
  }
  if (timeUs) refreshHistoyrPlaybackView(*timeUs);
}

bool HistoryPlaybackMode::isRecordingFrame(const uint8_t* data, int length, uint64_t timeUs) {
  const uint64_t play = plays_;
  const uint64_t last = streamUs_.exchange(timeUs);
  // A recording may begin with a key frame before the window, never after its end.
  const bool inWindow = timeUs < playWindowEndUs_;
  if (recordingPlay_ == play) return inWindow;
  const bool followsOn = last && timeUs >= last && timeUs - last <= kFollowsOnUs;
  const bool answered = answeredPlay_ == play && !playFollowsLive_;
  if (play == 0 || !inWindow || (followsOn && !answered) || !isH264KeyFrame(data, size_t(length))) {
    return false;
  }
  recordingPlay_ = play;
  return true;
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

#include "device_streamer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "device_sound.h"
#include "device_video_stream.h"
#include "link/p2p_channel_interface.h"
#include "wire/command.h"

namespace devsim {

namespace {

uint64_t nowUs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

// The next parts of the card's recordings inside the window, in the device's order, after the
// `taken` records read before. A few at a time: a window of centuries holds millions, and the card
// is locked while it is read.
std::deque<std::pair<uint64_t, uint64_t>> DeviceStreamer::playbackSegments(
    const StreamRequest& window, size_t& taken) const {
  constexpr size_t kRecordsAhead = 16;
  std::deque<std::pair<uint64_t, uint64_t>> out;
  if (window.endUs <= window.beginUs) return out;
  while (out.empty()) {
    const auto records =
        device_->recordingsIn(window.beginUs, window.endUs - 1, kRecordsAhead, taken);
    if (records.empty()) break;
    taken += records.size();
    for (const auto& record : records) {
      const uint64_t begin = std::max(record.beginTime, window.beginUs);
      const uint64_t end = std::min(record.endTime, window.endUs);
      if (begin < end) out.emplace_back(begin, end);
    }
  }
  return out;
}

DeviceStreamer::DeviceStreamer(devlink::P2PSession& session,
                               std::shared_ptr<SimulatedDevice> device)
    : session_(session), device_(std::move(device)) {
  // A device sends as soon as a client reaches it.
  session_.setStageObserver([this](devlink::P2PConnectStage stage) {
    if (stage != devlink::P2PConnectStage::Connected) return;
    ++clients_;
    wake_.notify_all();
  });
  thread_ = std::thread([this] { loop(); });
}

DeviceStreamer::~DeviceStreamer() {
  session_.setStageObserver({});
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  on_ = false;
  wake_.notify_all();
  passed_.notify_all();
  thread_.join();
}

void DeviceStreamer::startAV() {
  {
    std::lock_guard lock(mutex_);
    restart_ = true;
    playback_.reset();
  }
  on_ = true;
  wake_.notify_all();
}

void DeviceStreamer::stopAV() { on_ = false; }

void DeviceStreamer::startPlayback(uint64_t beginUs, uint64_t endUs) {
  {
    std::lock_guard lock(mutex_);
    restart_ = true;
    playback_ = StreamRequest{StreamRequest::Playback, beginUs, endUs};
  }
  on_ = true;
  wake_.notify_all();
}

void DeviceStreamer::follow(const StreamRequest& request) {
  switch (request.kind) {
    case StreamRequest::Live:
      startAV();
      break;
    case StreamRequest::Playback:
      startPlayback(request.beginUs, request.endUs);
      break;
    case StreamRequest::Stop:
      stopAV();
      break;
  }
}

void DeviceStreamer::setSettings(const StreamSettings& settings) {
  std::unique_lock lock(mutex_);
  settings_ = settings;
  wake_.notify_all();
  passed_.wait(lock, [&] { return !sending_ || quit_; });
}

int DeviceStreamer::settledMessages() {
  std::unique_lock lock(mutex_);
  wake_.notify_all();
  passed_.wait(lock, [&] { return !sending_ || quit_; });
  return messagesSent_;
}

void DeviceStreamer::passOver() {
  sending_ = false;
  passed_.notify_all();
}

StreamSettings DeviceStreamer::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void DeviceStreamer::sendBadLength(int32_t len) {
  std::lock_guard lock(mutex_);
  badLength_ = len;
}

void DeviceStreamer::setOnFlowing(std::function<void()> onFlowing) {
  std::lock_guard lock(mutex_);
  onFlowing_ = std::move(onFlowing);
}

bool DeviceStreamer::connected() const {
  return session_.state() == devlink::P2PStateServerConnected;
}

bool DeviceStreamer::writeMessage(int cmd, const std::vector<uint8_t>& payload) {
  const auto bytes = devlink::encodeMessage(static_cast<uint16_t>(cmd), payload);
  while (on_ && connected() && clients_ == servedClient_) {
    const int result =
        session_.write(devlink::P2PChannelKcp2, reinterpret_cast<const char*>(bytes.data()),
                       static_cast<unsigned>(bytes.size()));
    if (result >= 0) {
      ++messagesSent_;
      return true;
    }
    if (result != -1) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool DeviceStreamer::sendFrame(DeviceVideoStream& video) {
  if (device_->resolution() != video.resolution()) video.setResolution(device_->resolution());
  for (const auto& m : video.nextStreamMessages()) {
    if (!writeMessage(m.cmd, m.payload)) return false;
  }
  ++framesSent_;
  return true;
}

bool DeviceStreamer::sendSound(DeviceSound& sound, const StreamSettings& settings,
                               uint64_t timeUs) {
  const auto block =
      sound.nextBlock(settings.oversizeSound ? kOversizeSoundBytes : DeviceSound::kBlockBytes);
  if (settings.soundOnRaw && !settings.oversizeSound) {
    const auto datagram = DeviceSound::rawDatagram(block, timeUs);
    session_.write(devlink::P2PChannelRaw, reinterpret_cast<const char*>(datagram.data()),
                   static_cast<unsigned>(datagram.size()));
    return true;
  }
  for (const auto& m : DeviceVideoStream::soundMessages(block, timeUs)) {
    if (!writeMessage(m.cmd, m.payload)) return false;
  }
  return true;
}

void DeviceStreamer::loop() {
  const auto framePeriod = std::chrono::microseconds(1'000'000 / DeviceVideoStream::kFps);
  DeviceVideoStream video;
  DeviceSound sound;
  bool fresh = true;  // the next frame starts a client's stream: a key frame first
  Clock::time_point nextFrame, nextSound;
  std::optional<StreamRequest> playback;
  // The recordings read ahead and not played yet, how many the card gave so far, and where the
  // one playing ends.
  std::deque<std::pair<uint64_t, uint64_t>> segments;
  size_t recordsTaken = 0;
  uint64_t segmentEndUs = 0;
  // The stream's clock against the wall clock: 0 live, the recording's offset in a playback.
  int64_t clockOffsetUs = 0;
  while (true) {
    StreamSettings settings;
    std::optional<int32_t> badLength;
    std::function<void()> onFlowing;
    {
      std::unique_lock lock(mutex_);
      passOver();
      wake_.wait_for(lock, std::chrono::milliseconds(10),
                     [&] { return quit_ || (on_ && !settings_.stalled); });
      if (quit_) return;
      if (restart_) {
        fresh = true;
        playback = playback_;
      }
      restart_ = false;
      if (!on_ || settings_.stalled) continue;
      settings = settings_;
      sending_ = true;
      badLength.swap(badLength_);
      onFlowing = onFlowing_;
    }
    if (!connected() || clients_ != servedClient_) {
      servedClient_ = clients_;
      fresh = true;
      std::unique_lock lock(mutex_);
      passOver();
      // Woken when a client connects; the bound covers a wake-up between check and wait.
      wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return quit_ || connected(); });
      continue;
    }
    const auto now = Clock::now();
    // Moves to the next recording of the playback: a fresh stream on that recording's clock,
    // from a key frame; false when none is left.
    const auto nextSegment = [&] {
      if (segments.empty()) segments = playbackSegments(*playback, recordsTaken);
      if (segments.empty()) return false;
      const auto segment = segments.front();
      segments.pop_front();
      video = DeviceVideoStream(device_->resolution(), segment.first);
      segmentEndUs = segment.second;
      clockOffsetUs = int64_t(segment.first) - int64_t(nowUs());
      nextFrame = nextSound = now;
      return true;
    };
    if (fresh) {
      framesSent_ = 0;
      if (playback) {
        segments.clear();
        recordsTaken = 0;
        if (!nextSegment()) segmentEndUs = 0;
      } else {
        // Frame times follow the clock from here, however long the device was idle.
        video = DeviceVideoStream(device_->resolution(), 0);
        clockOffsetUs = 0;
        nextFrame = nextSound = now;
      }
    }
    if (playback && video.nextTimeUs() >= segmentEndUs && !nextSegment()) {
      // The window is played: the device stays silent until it is asked again.
      std::lock_guard lock(mutex_);
      passOver();
      if (!restart_) on_ = false;
      continue;
    }
    if (badLength) {
      const auto bogus =
          devlink::Command{static_cast<uint16_t>(DeviceVideoStream::kStreamCode), *badLength}
              .encode();
      std::vector<uint8_t> bytes(bogus.begin(), bogus.end());
      bytes.resize(bytes.size() + 16, 0xEE);
      if (session_.write(devlink::P2PChannelKcp2, reinterpret_cast<const char*>(bytes.data()),
                         static_cast<unsigned>(bytes.size())) >= 0)
        ++messagesSent_;
      video.setResolution(device_->resolution());
      nextFrame = now;
    }
    // A loop that fell far behind (a slow machine) starts its clock afresh.
    if (now - nextFrame > std::chrono::seconds(1)) nextFrame = now;
    if (now - nextSound > std::chrono::seconds(1)) nextSound = now;
    if (now >= nextFrame) {
      if (!sendFrame(video)) continue;
      nextFrame += framePeriod;
      if (fresh && onFlowing) onFlowing();
      fresh = false;
    }
    if (!fresh && settings.sound && now >= nextSound) {
      if (!sendSound(sound, settings, uint64_t(int64_t(nowUs()) + clockOffsetUs))) continue;
      const size_t samples =
          settings.oversizeSound ? kOversizeSoundBytes : DeviceSound::kBlockBytes;
      nextSound += std::chrono::microseconds(samples * 1'000'000 / DeviceSound::kSampleRate);
    }
    const auto due = settings.sound && !fresh ? std::min(nextFrame, nextSound) : nextFrame;
    std::unique_lock lock(mutex_);
    passOver();
    wake_.wait_until(lock, due, [&] {
      return quit_ || restart_ || badLength_.has_value() || clients_ != servedClient_;
    });
  }
}

}  // namespace devsim

#include "live/session/live_stream_loops.h"

#include <pthread.h>

#include <chrono>
#include <vector>

#include "link/p2p_helper.h"
#include "link/p2p_library.h"
#include "live/session/frame_pacer.h"
#include "live/session/history_playback_mode.h"
#include "live/session/live_engines.h"
#include "live/session/live_stream_reader.h"
#include "media/av_data_codec.h"
#include "platform/dlog.h"

namespace live {
namespace {

// The loops wait for frames, ring space or a stop and are woken by each; the bound only caps a
// wait whose wake-up went astray.
constexpr int kWaitBoundMs = 1000;
constexpr int kMinPictureSide = 100;
constexpr int kFirstPictureDraws = 5;

// The parser's frame callback, bound to the loops that set the pipeline up last.
struct FrameTarget {
  LiveStreamLoops* loops;
  void operator()(const unsigned char* data, int len, int type) const {
    loops->dealFrame(data, len, type);
  }
};

std::chrono::steady_clock::time_point waitBound() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
}

uint64_t wallClockUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LiveStreamLoops::LiveStreamLoops(LiveEngines& engines, LiveStreamReports& reports,
                                 PictureSink& pictures, HistoryPlaybackMode& playback)
    : engines_(engines), reports_(reports), pictures_(pictures), playback_(playback) {}

LiveStreamLoops::~LiveStreamLoops() {
  endLoops();
  forgetFrameCallback();
}

void LiveStreamLoops::setUpPipeline() {
  ++streamGeneration_;
  // Only main makes the parser.
  const bool firstTime = !engines_.m_DeviceProcessDoorBellData;
  if (firstTime) {
    media::initBufferEx(&engines_.videoBufferEx);
    media::initBuffer2(&engines_.audioBufferEx);
  }
  {
    std::lock_guard lock(engines_.monitor);
    auto& parser = engines_.m_DeviceProcessDoorBellData;
    if (firstTime) {
      parser = std::make_unique<media::DeviceProcessDoorBellData>();
    } else {
      parser->clear();
    }
    // One session at a time: an earlier session's loops have ended, and its frames stop here.
    parser->m_frameCallback = FrameTarget{this};
    parser->m_hasKeyFrame = 0;
  }
  if (!firstTime) {
    media::clearAVBufferEx(&engines_.videoBufferEx);
    media::clearAVBuffer2(&engines_.audioBufferEx);
  }
  dropUntilKeyFrame_ = false;
}

void LiveStreamLoops::clearParser() {
  ++streamGeneration_;
  std::lock_guard lock(engines_.monitor);
  if (engines_.m_DeviceProcessDoorBellData) engines_.m_DeviceProcessDoorBellData->clear();
}

void LiveStreamLoops::dropVideoFrames() {
  ++streamGeneration_;
  media::clearAVBufferEx(&engines_.videoBufferEx);
}

void LiveStreamLoops::startReading(std::shared_ptr<devlink::P2PHelper> helper) {
  // The loop of the link before was told to stop at the reconnect; it ends at its next check.
  if (readThread_.joinable()) {
    readThread_.request_stop();
    wakeLoops();
    readThread_.join();
  }
  ++engines_.runningLoops;
  readThread_ = std::jthread([this, helper = std::move(helper)](std::stop_token stop) {
    readP2PData(stop, helper);
    --engines_.runningLoops;
  });
}

void LiveStreamLoops::stopReading() {
  readThread_.request_stop();
  wakeLoops();
}

void LiveStreamLoops::startDisplaying(std::shared_ptr<media::AVDataCodec> codec) {
  // A loop of an earlier appearance was told to stop when the screen went.
  if (displayThread_.joinable()) displayThread_.join();
  ++engines_.runningLoops;
  auto clock = pacingClock_ ? pacingClock_ : PacingClock::steady(engines_.videoBufferEx);
  displayThread_ = std::jthread(
      [this, clock = std::move(clock), codec = std::move(codec)](std::stop_token stop) mutable {
        readH264DataToDisplay(stop, std::move(clock), std::move(codec));
        --engines_.runningLoops;
      });
}

void LiveStreamLoops::endLoops() {
  readThread_.request_stop();
  displayThread_.request_stop();
  wakeLoops();
  if (readThread_.joinable()) readThread_.join();
  if (displayThread_.joinable()) displayThread_.join();
}

void LiveStreamLoops::setPacingClock(std::shared_ptr<PacingClock> clock) {
  pacingClock_ = std::move(clock);
}

void LiveStreamLoops::wakeLoops() {
  engines_.videoBufferEx.wake();
  engines_.p2pLibrary()->wakeReaders();
}

void LiveStreamLoops::forgetFrameCallback() {
  std::lock_guard lock(engines_.monitor);
  if (!engines_.m_DeviceProcessDoorBellData) return;
  auto& callback = engines_.m_DeviceProcessDoorBellData->m_frameCallback;
  if (const auto* target = callback.target<FrameTarget>(); target && target->loops == this) {
    callback = nullptr;
  }
}

void LiveStreamLoops::clampCounts() {
  if (playVideoCount_ > 1000) playVideoCount_ = 3;
  if (playAudioCount_ > 1000) playAudioCount_ = 3;
}

void LiveStreamLoops::resetPlayCounts() {
  std::lock_guard writer(pictureWriter_);
  resetCountLengths();
  playVideoCount_ = 0;
  playAudioCount_ = 0;
}

// MARK: the read loop and the frames

void LiveStreamLoops::readP2PData(std::stop_token stop,
                                  const std::shared_ptr<devlink::P2PHelper>& helper) {
  pthread_setname_np(pthread_self(), "live read");
  readStop_ = stop;
  auto running = [&] { return !stop.stop_requested(); };
  auto stopped = [&] { return !running(); };
  std::vector<char> buffer(1400);
  LiveStreamReader reader;
  while (running()) {
    const int count = helper->P2P_ReadDataTo(buffer, kWaitBoundMs, stopped);
    if (count <= 0) continue;
    reports_.passedStep(RoadStep::FirstStreamBytes);
    reader.feed({reinterpret_cast<const uint8_t*>(buffer.data()), size_t(count)},
                [&](const devlink::Command& header, std::span<const uint8_t> payload) {
                  if (!running()) return;
                  std::lock_guard lock(engines_.monitor);
                  if (engines_.m_DeviceProcessDoorBellData) {
                    engines_.m_DeviceProcessDoorBellData->handleFrameStream(&header,
                                                                            payload.data());
                  }
                });
  }
  DLOG("read loop ended");
}

void LiveStreamLoops::dealFrame(const unsigned char* data, int len, int type) {
  if (type == 0) {
    reports_.passedStep(RoadStep::FirstKeyFrame);
    handleVideoFrame(data, len, media::frameTimeAfter(data, len), true);
  } else if (type == 1) {
    reports_.dealAndPlayAudioWithData2(reinterpret_cast<const char*>(data), len,
                                       int64_t(audioBlockTime(data)));
  }
}

void LiveStreamLoops::handleVideoFrame(const uint8_t* data, int len, std::optional<uint64_t> timeUs,
                                       bool mayWait) {
  if (!framesWanted_) return;
  if (playback_.isOn()) {
    playback_.receivedHistoryPlaybackH264Data(data, len, timeUs);
    return;
  }
  // The relay carries no frame time: the frame is stamped as it arrives.
  insertVideoFrame(data, len, timeUs.value_or(wallClockUs()), mayWait);
}

void LiveStreamLoops::insertVideoFrame(const uint8_t* data, int len, uint64_t timeUs,
                                       bool mayWait) {
  auto& ring = engines_.videoBufferEx;
  if (dropUntilKeyFrame_ && !isH264KeyFrame(data, size_t(len))) return;
  const uint64_t generation = streamGeneration_;
  // Only the read loop waits, and only while the display loop frees slots.
  auto mayWaitNow = [&] {
    return mayWait && len <= media::DeviceAVBufferEx::kSlotSize && displayLoopRunning_ &&
           !readStop_.stop_requested() && streamGeneration_ == generation;
  };
  while (media::insertOneFrameEx(&ring, reinterpret_cast<const char*>(data), len, timeUs) < 0) {
    if (!mayWaitNow()) {
      DLOG("video frame of %d bytes dropped, the ring is full", len);
      dropUntilKeyFrame_ = true;
      return;
    }
    ring.waitUntil(waitBound(), [&] { return ring.size() < ring.slotCount() || !mayWaitNow(); });
  }
  dropUntilKeyFrame_ = false;
}

// MARK: the display loop

void LiveStreamLoops::readH264DataToDisplay(std::stop_token stop,
                                            std::shared_ptr<PacingClock> clock,
                                            std::shared_ptr<media::AVDataCodec> codec) {
  pthread_setname_np(pthread_self(), "live display");
  auto& ring = engines_.videoBufferEx;
  auto leavingNow = [&] { return stop.stop_requested(); };
  displayLoopRunning_ = true;
  FramePacer pacer(*clock);
  std::vector<uint8_t> frame(media::DeviceAVBufferEx::kSlotSize);
  int width = 0, height = 0;
  while (!leavingNow()) {
    if (media::getAVBufferSizeEx(&ring) <= 0) {
      ring.waitUntil(waitBound(), [&] { return ring.size() > 0 || leavingNow(); });
      continue;
    }
    uint64_t timeUs = 0;
    const int len = media::getOneFrameEx_(&ring, frame.data(), &timeUs);
    if (len < 0) continue;
    videoCountLength_ += len;
    if (playback_.isOn()) continue;
    const auto yuv = pictures_.getBuffer();
    int isIFrame = 0;
    int made = 0;
    int count = 0;
    {
      // Playback may have begun since the check above: its pictures are the only ones then.
      // The frame is counted with its decoding, so playback's reset of the count comes before
      // or after both and never leaves a live frame counted as its own first.
      std::lock_guard writer(pictureWriter_);
      if (playback_.isOn()) continue;
      made = codec->qv_decodeH264Data(frame.data(), yuv.get(), width, height, len, 1, isIFrame);
      if (made == 1) count = ++playVideoCount_;
    }
    // Only a picture that came out is judged: an undecodable frame is skipped.
    if (made != 1) continue;
    reports_.passedStep(RoadStep::FirstDecode);
    if (width < kMinPictureSide || height < kMinPictureSide) {
      DLOG("picture of %d x %d: display loop ended", width, height);
      break;
    }
    if (count <= 1) continue;
    codec->convertH264ToMP4(frame.data(), width, height, len, isIFrame, int64_t(timeUs));
    setVideoSize(width, height);
    const bool turn = pacer.waitForTurn(
        timeUs, [&] { return ring.size(); }, leavingNow);
    if (!turn) break;
    drawnFrameTimeUs_ = timeUs;
    std::unique_lock writer(pictureWriter_);
    if (playback_.isOn()) continue;
    reports_.passedStep(RoadStep::FirstDraw);
    if (engines_.firstview == 0) {
      for (int i = 0; i < kFirstPictureDraws && !leavingNow(); ++i) {
        pictures_.showYUV(width, height);
        ++picturesShown_;
      }
      engines_.firstview = 1;
    } else {
      if (leavingNow()) break;
      pictures_.showYUV(width, height);
      ++picturesShown_;
    }
    writer.unlock();
    reports_.pictureDrawn(QSize(width, height), pictureEpoch_);
    ++frameOfCount_;
  }
  displayLoopRunning_ = false;
  // A frame waiting for ring space gives up now.
  ring.wake();
  DLOG("display loop ended");
}

}  // namespace live

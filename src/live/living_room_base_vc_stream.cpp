// The picture path: pipeline set-up, the P2P read loop, the frame callback and the display loop.
#include <pthread.h>

#include <chrono>
#include <thread>
#include <vector>

#include "live/frame_pacer.h"
#include "live/live_pipeline.h"
#include "live/live_stream_reader.h"
#include "live/living_room_base_vc.h"
#include "media/view/eagl_view.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace live {
namespace {

// The loops wait for frames, ring space or a stop and are woken by each; the bound only caps a
// wait whose wake-up went astray.
constexpr int kWaitBoundMs = 1000;
constexpr int kMinPictureSide = 100;
constexpr int kFirstPictureDraws = 5;

// The parser's frame callback, bound to the screen whose session set the pipeline up last.
struct FrameTarget {
  LivingRoomBaseVC* screen;
  void operator()(const unsigned char* data, int len, int type) const {
    screen->dealFrame(data, len, type);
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

void LivingRoomBaseVC::initP2PAndDCodec() {
  auto& pipeline = LivePipeline::shared();
  ++streamGeneration_;
  // Only main makes the parser.
  const bool firstTime = !pipeline.m_DeviceProcessDoorBellData;
  if (firstTime) {
    avDataCodec()->initCodec();
    avDataCodec()->initMP4Converter();
    media::initBufferEx(&pipeline.videoBufferEx);
    media::initBuffer2(&pipeline.audioBufferEx);
    pipeline.g711Buf.assign(204'800, 0);
  }
  {
    std::lock_guard lock(pipeline.monitor);
    auto& parser = pipeline.m_DeviceProcessDoorBellData;
    if (firstTime) {
      parser = std::make_unique<media::DeviceProcessDoorBellData>();
    } else {
      parser->clear();
    }
    // One session at a time: an earlier screen's loops have ended, and its frames stop here.
    parser->m_frameCallback = FrameTarget{this};
    parser->m_hasKeyFrame = 0;
  }
  if (!firstTime) {
    media::clearAVBufferEx(&pipeline.videoBufferEx);
    media::clearAVBuffer2(&pipeline.audioBufferEx);
    avDataCodec()->reInitDecoder();
  }
  dropUntilKeyFrame_ = false;
  p2pHelper()->P2P_Init();
}

void LivingRoomBaseVC::readP2PData(uint64_t generation) {
  pthread_setname_np(pthread_self(), "live read");
  auto& pipeline = LivePipeline::shared();
  const auto helper = p2pHelper_;
  auto running = [&] { return isReadP2P_ && !isWillDisAppear_ && readGeneration_ == generation; };
  auto stopped = [&] { return !running(); };
  std::vector<char> buffer(1400);
  LiveStreamReader reader;
  while (running()) {
    const int count = helper->P2P_ReadDataTo(buffer, kWaitBoundMs, stopped);
    if (count <= 0) continue;
    reader.feed({reinterpret_cast<const uint8_t*>(buffer.data()), size_t(count)},
                [&](const devlink::Command& header, std::span<const uint8_t> payload) {
                  if (!running()) return;
                  std::lock_guard lock(pipeline.monitor);
                  if (pipeline.m_DeviceProcessDoorBellData) {
                    pipeline.m_DeviceProcessDoorBellData->handleFrameStream(&header,
                                                                            payload.data());
                  }
                });
  }
  DLOG("read loop ended");
}

void LivingRoomBaseVC::dealFrame(const unsigned char* data, int len, int type) {
  if (type == 0) {
    handleVideoFrame(data, len, media::frameTimeAfter(data, len), true);
  } else if (type == 1) {
    dealAndPlayAudioWithData2(reinterpret_cast<const char*>(data), len,
                              int64_t(audioBlockTime(data)));
  }
}

void LivingRoomBaseVC::didRevH264Data(const uint8_t* data, int len) {
  handleVideoFrame(data, len, std::nullopt, false);
}

void LivingRoomBaseVC::handleVideoFrame(const uint8_t* data, int len,
                                        std::optional<uint64_t> timeUs, bool mayWait) {
  if (leaving()) return;
  if (isPlayback_) {
    receivedHistoryPlaybackH264Data(data, len, timeUs);
    return;
  }
  // The relay carries no frame time: the frame is stamped as it arrives.
  insertVideoFrame(data, len, timeUs.value_or(wallClockUs()), mayWait);
}

void LivingRoomBaseVC::insertVideoFrame(const uint8_t* data, int len, uint64_t timeUs,
                                        bool mayWait) {
  auto& ring = LivePipeline::shared().videoBufferEx;
  if (dropUntilKeyFrame_ && !isH264KeyFrame(data, size_t(len))) return;
  const uint64_t generation = streamGeneration_;
  // Only the read loop waits, and only while the display loop frees slots.
  auto mayWaitNow = [&] {
    return mayWait && len <= media::DeviceAVBufferEx::kSlotSize && displayLoopRunning_ &&
           isReadP2P_ && !isWillDisAppear_ && streamGeneration_ == generation;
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

void LivingRoomBaseVC::setPacingClock(std::shared_ptr<PacingClock> clock) {
  pacingClock_ = std::move(clock);
}

void LivingRoomBaseVC::wakeLoops() {
  LivePipeline::shared().videoBufferEx.wake();
  devlink::P2PHelper::P2P_WakeReaders();
}

void LivingRoomBaseVC::displayVideo() {
  if (isStartDisplay_.exchange(true)) return;
  auto& pipeline = LivePipeline::shared();
  const uint64_t generation = displayGeneration_;
  playEaglView();  // made here, on main, before the loop reaches for it
  // A loop of an earlier appearance was told to stop when the screen went.
  if (displayThread_.joinable()) displayThread_.join();
  ++pipeline.runningLoops;
  auto clock = pacingClock_ ? pacingClock_ : PacingClock::steady(pipeline.videoBufferEx);
  displayThread_ = std::thread([this, generation, clock = std::move(clock)]() mutable {
    readH264DataToDisplay(generation, std::move(clock));
    --LivePipeline::shared().runningLoops;
  });
  startAudioUnit();
}

void LivingRoomBaseVC::forgetFrameCallback() {
  auto& pipeline = LivePipeline::shared();
  std::lock_guard lock(pipeline.monitor);
  if (!pipeline.m_DeviceProcessDoorBellData) return;
  auto& callback = pipeline.m_DeviceProcessDoorBellData->m_frameCallback;
  if (const auto* target = callback.target<FrameTarget>(); target && target->screen == this) {
    callback = nullptr;
  }
}

void LivingRoomBaseVC::readH264DataToDisplay(uint64_t generation,
                                             std::shared_ptr<PacingClock> clock) {
  pthread_setname_np(pthread_self(), "live display");
  auto& pipeline = LivePipeline::shared();
  auto& ring = pipeline.videoBufferEx;
  auto leavingNow = [&] { return isWillDisAppear_ || displayGeneration_ != generation; };
  displayLoopRunning_ = true;
  FramePacer pacer(*clock);
  std::vector<uint8_t> frame(media::DeviceAVBufferEx::kSlotSize);
  int width = 0, height = 0;
  const auto codec = avDataCodec_;
  media::EAGLView* view = playEaglView_;
  while (!leavingNow()) {
    if (media::getAVBufferSizeEx(&ring) <= 0) {
      ring.waitUntil(waitBound(), [&] { return ring.size() > 0 || leavingNow(); });
      continue;
    }
    uint64_t timeUs = 0;
    const int len = media::getOneFrameEx_(&ring, frame.data(), &timeUs);
    if (len < 0) continue;
    videoCountLength_ += len;
    if (isPlayback_) continue;
    const auto yuv = view->getBuffer();
    int isIFrame = 0;
    int made = 0;
    int count = 0;
    {
      // Playback may have begun since the check above: its pictures are the only ones then.
      // The frame is counted with its decoding, so playback's reset of the count comes before
      // or after both and never leaves a live frame counted as its own first.
      std::lock_guard writer(pictureWriter_);
      if (isPlayback_) continue;
      made = codec->qv_decodeH264Data(frame.data(), yuv.get(), width, height, len, 1, isIFrame);
      if (made == 1) count = ++playVideoCount_;
    }
    // Only a picture that came out is judged: an undecodable frame is skipped.
    if (made != 1) continue;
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
    start_ = pacer.anchorUs();
    drawnFrameTimeUs_ = timeUs;
    std::unique_lock writer(pictureWriter_);
    if (isPlayback_) continue;
    if (pipeline.firstview == 0) {
      for (int i = 0; i < kFirstPictureDraws && !leavingNow(); ++i) {
        view->showYUV(width, height);
        ++picturesShown_;
      }
      pipeline.firstview = 1;
    } else {
      if (leavingNow()) break;
      view->showYUV(width, height);
      ++picturesShown_;
    }
    writer.unlock();
    canRenderLivePicture();
    ++frameOfCount_;
    end_ = clock->nowUs();
  }
  displayLoopRunning_ = false;
  // A frame waiting for ring space gives up now.
  ring.wake();
  DLOG("display loop ended");
}

}  // namespace live

#pragma once

#include <QSize>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "live/session/pacing_clock.h"
#include "live/session/road_step.h"
#include "media/yuv_picture_buffer.h"

namespace devlink {
class P2PHelper;
}
namespace media {
class AVDataCodec;
}

namespace live {

class HistoryPlaybackMode;
class LiveEngines;

// Where the session shows its pictures: a picture buffer with one writer at a time. The display
// loop's thread decodes into getBuffer() while holding it and calls showYUV().
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // Null when nothing can be shown: the decoder skips the frame.
  virtual std::shared_ptr<media::YuvPictureBuffer> getBuffer() = 0;
  virtual void showYUV(int width, int height) = 0;
  virtual void drawCleanView() = 0;
};

// What the loops hand back to the session that owns them, on the loops' threads.
class LiveStreamReports {
 public:
  virtual ~LiveStreamReports() = default;
  // The read loop's thread: the A-law sound of one audio block the parser cut out.
  virtual void dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs) = 0;
  // The display loop's thread: a picture of this size was drawn in picture epoch `epoch`.
  virtual void pictureDrawn(QSize picture, uint64_t epoch) = 0;
  // Either loop's thread: the stream passed a step of the road to the first picture (the
  // session tells each once per road).
  virtual void passedStep(RoadStep step) = 0;
};

// The stream's two loops and what lies between them: the read loop that hands the P2P stream to
// the frame parser, the frame callback that fills the video ring, and the display loop that
// decodes, paces and draws into the picture sink; while history playback is on, its mode takes
// the frames instead. The session on main starts and stops them and publishes what they read of
// its state: whether frames are still wanted, whether playback is on, and the picture epoch.
// They report drawn pictures and keep the stream's counters.
class LiveStreamLoops {
 public:
  LiveStreamLoops(LiveEngines& engines, LiveStreamReports& reports, PictureSink& pictures,
                  HistoryPlaybackMode& playback);
  // Ends the loops and unbinds the parser's frame callback from them.
  ~LiveStreamLoops();

  // Main thread: the rings and the parser for a new relay connect, the parser's frames bound to
  // these loops; made the first time, emptied every later time.
  void setUpPipeline();
  // Main thread: a new P2P link starts; what the parser holds of the link before goes.
  void clearParser();
  // Main thread: the frames in the video ring of the device before go.
  void dropVideoFrames();
  // Main thread: a read loop for this P2P link; one of an earlier link is joined first.
  void startReading(std::shared_ptr<devlink::P2PHelper> helper);
  // Main thread: the read loop is told to stop; it ends at its next check.
  void stopReading();
  // Main thread: the display loop, after one of an earlier appearance ended.
  void startDisplaying(std::shared_ptr<media::AVDataCodec> codec);
  // Main thread: tells both loops to stop and joins them.
  void endLoops();
  void setPacingClock(std::shared_ptr<PacingClock> clock);

  // The parser's frame callback, on the read loop's thread: type 0 video, type 1 sound.
  void dealFrame(const unsigned char* data, int len, int type);
  // A whole H.264 frame; only the read loop waits for ring space.
  void handleVideoFrame(const uint8_t* data, int len, std::optional<uint64_t> timeUs, bool mayWait);

  // The state the loops read, published by main.
  void setFramesWanted(bool wanted) { framesWanted_ = wanted; }
  // Pictures of an earlier epoch still on their way are not this one's: whoever shows them
  // starts a new epoch for each appearance or device.
  uint64_t pictureEpoch() const { return pictureEpoch_; }
  void newPictureEpoch() { ++pictureEpoch_; }

  // What the loops count, any thread.
  int m_vwidth() const { return m_vwidth_; }
  int m_vheight() const { return m_vheight_; }
  void setVideoSize(int width, int height) {
    m_vwidth_ = width;
    m_vheight_ = height;
  }
  int playVideoCount() const { return playVideoCount_; }
  int playAudioCount() const { return playAudioCount_; }
  void setPlayAudioCount(int count) { playAudioCount_ = count; }
  // Counts one audio block of `len` bytes; returns the blocks counted since the last reset.
  int countAudioBlock(int len) {
    audioCountLength_ += len;
    return ++playAudioCount_;
  }
  void resetCountLengths() {
    videoCountLength_ = 0;
    audioCountLength_ = 0;
  }
  // The video and sound bytes counted since the last call; the counts start again.
  std::pair<int64_t, int64_t> takeByteCounts() {
    return {videoCountLength_.exchange(0), audioCountLength_.exchange(0)};
  }
  // The frame counters are kept small.
  void clampCounts();
  int frameOfCount() const { return frameOfCount_; }
  int64_t picturesShown() const { return picturesShown_; }
  uint64_t drawnFrameTimeUs() const { return drawnFrameTimeUs_; }
  // Counts one playback frame of `len` bytes; returns the frames counted since the last reset.
  // Under pictureWriter(), with the drawing the count decides.
  int countPlaybackFrame(int len) {
    videoCountLength_ += len;
    return ++playVideoCount_;
  }
  // The frame and byte counters start again from 0, under the picture writer's lock.
  void resetPlayCounts();
  // Held by whoever decodes into the picture buffer and shows it: one writer at a time.
  std::mutex& pictureWriter() { return pictureWriter_; }

 private:
  void readP2PData(std::stop_token stop, const std::shared_ptr<devlink::P2PHelper>& helper);
  void readH264DataToDisplay(std::stop_token stop, std::shared_ptr<PacingClock> clock,
                             std::shared_ptr<media::AVDataCodec> codec);
  void insertVideoFrame(const uint8_t* data, int len, uint64_t timeUs, bool mayWait);
  void forgetFrameCallback();
  void wakeLoops();

  LiveEngines& engines_;
  LiveStreamReports& reports_;
  PictureSink& pictures_;
  HistoryPlaybackMode& playback_;
  std::shared_ptr<PacingClock> pacingClock_;
  std::jthread readThread_;
  std::jthread displayThread_;
  // The running read loop's stop, which its frames wait on; only that loop's thread uses it.
  std::stop_token readStop_;

  // Published by main for the loops, the relay playback queue and the audio thread.
  std::atomic<bool> framesWanted_{true};
  std::atomic<bool> displayLoopRunning_{false};
  std::atomic<uint64_t> pictureEpoch_{0};
  // Bumped when the rings and parser are reset: a frame waiting for ring space gives up.
  std::atomic<uint64_t> streamGeneration_{0};
  // After a dropped frame, frames are dropped up to the next key frame.
  std::atomic<bool> dropUntilKeyFrame_{false};

  // Written by the loops, read anywhere.
  std::atomic<int> m_vwidth_{0};
  std::atomic<int> m_vheight_{0};
  std::atomic<int> playVideoCount_{0};
  std::atomic<int> playAudioCount_{0};
  std::atomic<int64_t> videoCountLength_{0};
  std::atomic<int64_t> audioCountLength_{0};
  std::atomic<int> frameOfCount_{0};
  std::atomic<int64_t> picturesShown_{0};
  std::atomic<uint64_t> drawnFrameTimeUs_{0};
  std::mutex pictureWriter_;
};

}  // namespace live

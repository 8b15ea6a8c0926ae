#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "link/recording_info.h"
#include "platform/serial_queue.h"

namespace live {

class LiveSession;
class PictureSink;

// History playback as a mode of the live session: while it is on, every video frame the link
// delivers is a recording's and comes here instead of the live ring. Frames of the play window
// are decoded into the session's picture sink, one picture every 40 ms at most; a frame whose
// second of the day goes back stops playback. What the screen shows of it comes as signals,
// queued to main.
//
// Frames carry nothing that tells a recording from the live stream. After a play request the
// stream that flowed before (live, or the recording stopped last) runs on for a while, each frame's
// time following on from the one before; the play's recording begins at the first key frame before
// the window's end that does not follow on (a recording lies in the live stream's past), or, after
// a stopped recording, at the first key frame once the device has answered the play.
//
// Threads: switched on and off and told of plays and stops on main. Frames of the P2P stream are
// played on the read loop's thread; the relay's arrive on main and are played on the mode's own
// serial queue, which main ends.
class HistoryPlaybackMode : public QObject {
  Q_OBJECT

 public:
  // 0 before the first play or stop, then one of these.
  static constexpr uint64_t kPlaying = 1;
  static constexpr uint64_t kStopped = 2;
  // The second of the local day a frame time falls on, as the time line counts them.
  using SecondOfDay = std::function<int(uint64_t timeUs)>;

  HistoryPlaybackMode(LiveSession& session, PictureSink& pictures);
  ~HistoryPlaybackMode() override;

  // Any thread; switched on main.
  bool isOn() const { return on_; }
  void setOn(bool on);

  // One page of a day's list, as the device answered the request that began at startUs.
  struct ListPage {
    uint64_t startUs;
    std::vector<devlink::FH61RecM_RECINFO_t> records;
  };

  // The device's playback requests and their replies, main thread. Replies carry no request id
  // but come in order: each list reply answers the oldest list request out, and each stop reply
  // the oldest stop.
  //
  // A new list (a day, an opening or a closing): pages of the lists before are dropped.
  void startList() { ++listDay_; }
  uint64_t listDay() const { return listDay_; }
  // Asks for the list page of startUs … endUs (microseconds since 1970); the relay's result.
  int askForListPage(uint64_t startUs, uint64_t endUs);
  // A list reply: its page, when it answers a request of the current list.
  std::optional<ListPage> listReplied(std::span<const uint8_t> payload);
  // Asks the device to play startUs … endUs (microseconds since 1970) as play() tells the
  // frames; their seconds of the day follow secondOfDay. The relay's result.
  int requestPlay(uint64_t startUs, uint64_t endUs, SecondOfDay secondOfDay);
  // Asks the device to stop, the state stopped; the relay's result.
  int requestStop();
  // A stop reply: on the main queue, a confirmed stop (byte 0 is 0) that no play request has
  // followed stops playback; stopAnswered then tells the state, whatever the reply.
  void stopReplied(std::span<const uint8_t> payload);

  // Main thread. A play request of the window ending at windowEndUs went out: a timed frame
  // from its end on is not the recording's.
  void play(uint64_t windowEndUs, SecondOfDay secondOfDay);
  // Main thread: the device answered the latest play request.
  void playAnswered() { answeredPlay_ = uint64_t(plays_); }
  void setPlaybackState(uint64_t state) { state_ = state; }
  // Main thread: the queued relay frames are dropped, and the one being played ends.
  void endFrames();

  // Any thread.
  uint64_t playbackState() const { return state_; }
  // Play requests since the session began.
  uint64_t plays() const { return plays_; }
  // The second of the day of the last frame played since the last clear; 0: none yet.
  uint64_t playbackLastTime() const { return playbackLastTime_; }
  // The time of the last timed frame that came while the mode was on; 0: none yet.
  uint64_t streamTimeUs() const { return streamUs_; }
  void clearPlaybackLastTime() { playbackLastTime_ = 0; }
  // Playback pictures drawn since the session began.
  int64_t picturesShown() const { return picturesShown_; }

  // A frame that arrived while the mode is on: on the read loop's thread with its frame time,
  // or on main from the relay, which carries none. The bytes are valid during the call.
  void receivedHistoryPlaybackH264Data(const uint8_t* data, int length,
                                       std::optional<uint64_t> timeUs);

 signals:
  // A playback picture was drawn.
  void pictureShown();
  // A played frame's second of the day, which the time line follows.
  void playbackSecond(int second);
  // The stream went back in time during play request `play`: playback stopped.
  void wentBack(quint64 play);
  // Main thread: the state after a stop reply.
  void stopAnswered(quint64 state);

 private:
  void playbackFrame(const uint8_t* data, int length, std::optional<uint64_t> timeUs);
  // The timed frames' thread: whether the frame is the latest play's recording.
  bool isRecordingFrame(const uint8_t* data, int length, uint64_t timeUs);
  void refreshHistoyrPlaybackView(uint64_t timeUs);
  void playbackWentBack();
  // Between two drawn pictures; leaving or ending the frames cuts it short.
  void waitPictureInterval(uint64_t generation);

  LiveSession& session_;
  PictureSink& pictures_;
  std::atomic<bool> on_{false};
  std::atomic<uint64_t> state_{0};
  std::atomic<uint64_t> plays_{0};
  std::atomic<uint64_t> playWindowEndUs_{0};
  // Main thread: the live stream flows, as it does from the mode's start until a play.
  bool liveFlowing_ = false;
  // The latest play followed the live stream: its answer may overtake live frames still on
  // their way and tells nothing.
  std::atomic<bool> playFollowsLive_{false};
  std::atomic<uint64_t> answeredPlay_{0};
  // The timed frames' thread: the play whose recording has begun, and the time of the last
  // frame of the stream followed.
  std::atomic<uint64_t> recordingPlay_{0};
  std::atomic<uint64_t> streamUs_{0};
  std::atomic<uint64_t> playbackLastTime_{0};
  // Bumped when the frames end: a relay frame queued before is dropped.
  std::atomic<uint64_t> generation_{0};
  std::atomic<int64_t> picturesShown_{0};
  // The play whose first picture went to the log.
  std::atomic<uint64_t> loggedPlay_{0};
  std::mutex secondOfDayLock_;
  SecondOfDay secondOfDay_;
  std::mutex intervalLock_;
  std::condition_variable intervalCut_;
  // Made on main at the first relay frame; ends, after what it holds, before the mode does.
  std::unique_ptr<platform::SerialQueue> relayPlaybackQueue_;
  // Main thread: the requests out.
  struct ListRequest {
    uint64_t day;      // the list it was asked for
    uint64_t startUs;  // where its page begins
  };
  uint64_t listDay_ = 0;
  std::deque<ListRequest> listRequests_;
  // Per stop out, the play requests sent before it.
  std::deque<uint64_t> stopsOut_;
};

}  // namespace live

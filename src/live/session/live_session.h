#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "link/live_room_connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "live/session/history_playback_mode.h"
#include "live/session/live_session_position.h"
#include "live/session/pacing_clock.h"
#include "media/av_data_codec.h"
#include "media/yuv_picture_buffer.h"

namespace live {

class LiveSoundEndpoint;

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

// What the session needs to know of the device it shows, asked on the main thread.
class LiveSessionDevice {
 public:
  using TokenCompletion = std::function<void(bool success, const std::optional<QString>& text)>;

  virtual ~LiveSessionDevice() = default;
  virtual QString deviceUid() const = 0;
  // The record's access token, as the last token reply wrote it.
  virtual QString deviceAccessToken() const = 0;
  // Asks the cloud for the token and writes it into the record; the completion runs on main,
  // and not at all once the session is leaving.
  virtual void requestDeviceAccessToken(TokenCompletion completion) = 0;
};

// The live session with one device: the token, the relay session, the P2P session, the read
// loop and the frame parser, the rings, the display loop with its decoding and pacing, the
// device's sound and the user's voice, the device's commands and replies, reconnects and the
// teardown, and history playback as a mode of its own. It shows its pictures through a
// PictureSink and tells the rest through signals.
//
// Threads: the session lives on main; its state has main as its one owner. The P2P connect and
// close run on one serial queue; the read loop and the display loop each on a thread of its own,
// which main starts, stops through the loop's stop token and joins; the audio unit's callbacks on
// its thread, through the sound endpoint; the relay's playback frames on the playback mode's
// queue. The loops read of the state only whether frames are still wanted and whether playback
// is on, which main publishes.
class LiveSession : public QObject,
                    public devlink::LiveRoomConnectSeverManagerDelegate,
                    public std::enable_shared_from_this<LiveSession> {
  Q_OBJECT

 public:
  // Main thread; the device and the sinks outlive the session's loops (stop() or the end).
  static std::shared_ptr<LiveSession> create(LiveSessionDevice& device, PictureSink& pictures);
  ~LiveSession() override;

  // The screen's appearance: the session starts from the token.
  void start();
  // The screen goes: the loops end and are joined, the relay and P2P sessions close (132 then
  // 21 while connected), the audio unit stops and the picture is cleared.
  void stop();
  // The user left by the back button; the session stops at stop().
  void leave();

  void loadData();
  void reconnectFormLoadData();
  // Another device replaces this one at once, whatever was under way.
  void reloadForNewDevice();
  void connectSever();
  void p2pConnect();
  void disconnectSever();
  void end();
  void stopTask();
  // Any thread: the failure is reported on the main queue.
  void showTips(const QString& title, const std::optional<QString>& message, bool getTokenError);
  // The tick: the byte counts start again and the frame counters are kept small.
  void updateOncePerSecond();
  // Main thread: tells the loops to stop and joins them.
  void endLoops();

  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager();
  std::shared_ptr<devlink::P2PHelper> p2pHelper();
  std::shared_ptr<media::AVDataCodec> avDataCodec();

  // The picture path.
  void initP2PAndDCodec();
  void dealFrame(const unsigned char* data, int len, int type);
  void displayVideo();
  void setPacingClock(std::shared_ptr<PacingClock> clock);

  // The sound path.
  void dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs);
  void startAudioUnit();
  void addAudioSessionNotification();
  void recordAudioData(const char* data, int len);
  void getPlayBackAudioData(char* data, int* len);

  // The relay's events (main thread).
  void didConnectToSever() override;
  void didConnectToDevice() override {}
  void hadDisconnectToSeverWithErrorType(int type) override;
  void hadDisconnectToLocalDevice() override {}
  void didRevH264Data(const uint8_t* data, int len) override;
  void didRevAACData(const uint8_t*, int) override {}
  void didUnlockedWithType(bool unlocked) override;
  void didRevData(const uint8_t* data, int len, int type) override;

  // State, main thread.
  bool isTransfer() const { return state_.isTransfer; }
  void setIsTransfer(bool transfer) { state_.isTransfer = transfer; }
  bool isWillDisAppear() const { return state_.isWillDisAppear; }
  bool isClickBackBtn() const { return state_.isClickBackBtn; }
  bool isLowPower() const { return state_.isLowPower; }
  bool isReconnect() const { return state_.isReconnect; }
  bool isStartDisplay() const { return state_.isStartDisplay; }
  bool isReadP2P() const { return state_.isReadP2P; }
  // Any thread; set on main.
  bool isPlayback() const { return historyPlayback_.isOn(); }
  void setIsPlayback(bool playback) { historyPlayback_.setOn(playback); }
  HistoryPlaybackMode& historyPlayback() { return historyPlayback_; }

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
  int64_t videoCountLength() const { return videoCountLength_; }
  int64_t audioCountLength() const { return audioCountLength_; }
  void resetCountLengths() {
    videoCountLength_ = 0;
    audioCountLength_ = 0;
  }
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

  // Pictures of an earlier epoch still on their way are not this one's: whoever shows them
  // starts a new epoch for each appearance or device.
  uint64_t pictureEpoch() const { return pictureEpoch_; }
  void newPictureEpoch() { ++pictureEpoch_; }

  // Loop threads of live sessions running in the process.
  static int runningLoops();

 signals:
  void phaseChanged(live::LiveSessionPosition position);
  // The relay registered and the stream was asked for.
  void relayRegistered();
  void p2pConnecting();
  void p2pConnected();
  // The display loop's thread: a picture of this size was drawn in picture epoch `epoch`.
  void pictureShown(QSize picture, quint64 epoch);
  // A reconnect starts.
  void reconnecting();
  // Main thread: a failure to show, with the retry it asks for (true: from the token).
  void failed(const QString& title, const std::optional<QString>& message, bool getTokenError);
  // The device's replies, main thread. Payloads may be empty.
  void batteryReply(const QByteArray& payload);
  void unlockReply(bool unlocked);
  void resolutionReply(const QByteArray& payload);
  void playbackListReply(const QByteArray& payload);
  void playbackStartReply(int len);
  void playbackStopReply(const QByteArray& payload);

 private:
  LiveSession(LiveSessionDevice& device, PictureSink& pictures);

  // Main thread only.
  struct State {
    bool isWillDisAppear = false;
    bool isClickBackBtn = false;
    bool isReconnect = false;
    bool isStartDisplay = false;
    bool isReadP2P = false;
    bool isLowPower = false;
    bool isTransfer = false;
    // This session's P2P link is up: a link still closing belongs to the session before.
    bool p2pOpen = false;
    uint64_t tokenAttempt = 0;  // a token reply of an older attempt is dropped
    uint64_t p2pAttempt = 0;    // so is the outcome of an older P2P connect
  };

  bool leaving() const { return state_.isClickBackBtn || state_.isWillDisAppear; }
  void publishLeaving() { framesWanted_ = !leaving(); }
  void setPosition(LiveSessionPosition position);
  void tokenArrived(uint64_t attempt, bool success, const std::optional<QString>& text);
  void waitForEarlierSession(uint64_t attempt);
  void p2pConnectedWith(uint64_t attempt, int result);
  void closeP2P();
  void fail(const char* report);
  void reconnectLater();
  void deviceReply(int type, std::span<const uint8_t> payload);
  void deviceBusy(std::span<const uint8_t> payload);

  void readP2PData(std::stop_token stop);
  void readH264DataToDisplay(std::stop_token stop, std::shared_ptr<PacingClock> clock);
  void forgetFrameCallback();
  void wakeLoops();
  void insertVideoFrame(const uint8_t* data, int len, uint64_t timeUs, bool mayWait);
  void handleVideoFrame(const uint8_t* data, int len, std::optional<uint64_t> timeUs, bool mayWait);

  LiveSessionDevice& device_;
  PictureSink& pictures_;
  State state_;
  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager_;
  std::shared_ptr<devlink::P2PHelper> p2pHelper_;
  std::shared_ptr<media::AVDataCodec> avDataCodec_;
  std::shared_ptr<PacingClock> pacingClock_;
  std::jthread readThread_;
  std::jthread displayThread_;
  // The running read loop's stop, which its frames wait on; only that loop's thread uses it.
  std::stop_token readStop_;
  const std::shared_ptr<LiveSoundEndpoint> soundEndpoint_;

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

  // The display loop's own: the pacing's anchor draw and the last draw, microseconds on its clock.
  int64_t start_ = 0;
  int64_t end_ = 0;

  // Its frames use the parts above: it goes first.
  HistoryPlaybackMode historyPlayback_{*this, pictures_};
};

}  // namespace live

#pragma once

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "link/live_room_connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "live/session/history_playback_mode.h"
#include "live/session/live_session_position.h"
#include "live/session/live_stream_loops.h"
#include "live/session/road_step.h"
#include "media/av_data_codec.h"

namespace live {

class LiveEngines;
class LiveSoundEndpoint;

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

// The live session with one device: the token, the relay session, the P2P session, the
// device's sound and the user's voice, the device's commands and replies, reconnects and the
// teardown, and history playback as a mode of its own. Its stream loops (LiveStreamLoops) read
// the P2P stream and show its pictures through a PictureSink; the session tells the rest through
// signals.
//
// Threads: the session lives on main; its state has main as its one owner. The P2P connect and
// close run on one serial queue; the read loop and the display loop each on a thread of its own,
// which main starts, stops and joins through the loops; the audio unit's callbacks on its thread,
// through the sound endpoint; the relay's playback frames on the playback mode's queue. The loops
// read of the state only whether frames are still wanted, whether playback is on and the picture
// epoch, which main publishes.
class LiveSession : public QObject,
                    public devlink::LiveRoomConnectSeverManagerDelegate,
                    private LiveStreamReports,
                    public std::enable_shared_from_this<LiveSession> {
  Q_OBJECT

 public:
  // Main thread; the engines, the device and the sinks outlive the session's loops (stop() or
  // the end).
  static std::shared_ptr<LiveSession> create(std::shared_ptr<LiveEngines> engines,
                                             LiveSessionDevice& device, PictureSink& pictures);
  ~LiveSession() override;

  // The screen's appearance: the session starts from the token.
  void start();
  // The screen goes: the loops end and are joined, the relay and P2P sessions close (132 then
  // 21 while connected), the audio unit stops and the picture is cleared.
  void stop();
  // The user left by the back button; the session stops at stop().
  void leave();
  // The app's end, which may come with the display gone: the loops end and are joined, a
  // recording is finished, the sound endpoint closes, and the relay and P2P sessions close,
  // with nothing drawn or told.
  void endForExit();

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
  // The tick: the last second's byte counts are reported and start again, the frame counters
  // are kept small, and a change of the P2P link's kind is reported.
  void updateOncePerSecond();
  // Main thread: tells the loops to stop and joins them.
  void endLoops();
  // The stream's loops and their counters.
  LiveStreamLoops& loops() { return *loops_; }
  // The P2P link's kind as the last report gave it (linkTypeChanged), -1 while no P2P link of
  // this session is up.
  int p2pLinkType() const;
  // Playback ended: the device is asked for the live stream again while the P2P link is up,
  // otherwise the session reconnects.
  void resumeLive();

  // Recording the live stream to a file, with the codec's callbacks (AVDataCodec::startRecord).
  // False, starting nothing, while a recording runs or before the recorder is made.
  bool startRecord(const std::function<void(bool)>& done,
                   std::function<void(media::RecordingFault)> failed, std::function<void()> began);
  void stopRecord();
  bool isRecording();
  // How long the recording's file plays so far (AVDataCodec::recordedLength).
  std::chrono::microseconds recordedLength() const;

  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager();
  std::shared_ptr<devlink::P2PHelper> p2pHelper();
  std::shared_ptr<media::AVDataCodec> avDataCodec();

  // The device's commands through the relay, main thread; the relay's result. Times in
  // microseconds since 1970; a resolution is 1 or 2, the two picture qualities.
  int sendBatteryInstruction();
  int sendUnlockInstruction();
  int sendSetResolutionInstruction(uint8_t value);
  int sendGetResolutionInstruction();
  int sendPlaybackVideoListInstruction(uint64_t startTime, uint64_t endTime);
  int sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime);
  int sendStopPlaybackInstruction();

  // The picture path.
  void initP2PAndDCodec();
  void displayVideo();

  // The sound path.
  void dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs) override;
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
  // The user left or the screen goes: nothing more is shown.
  bool leaving() const { return state_.isClickBackBtn || state_.isWillDisAppear; }
  bool isLowPower() const { return state_.isLowPower; }
  bool isReconnect() const { return state_.isReconnect; }
  bool isStartDisplay() const { return state_.isStartDisplay; }
  bool isReadP2P() const { return state_.isReadP2P; }
  // Any thread; set on main.
  bool isPlayback() const { return historyPlayback_.isOn(); }
  void setIsPlayback(bool playback) { historyPlayback_.setOn(playback); }
  HistoryPlaybackMode& historyPlayback() { return historyPlayback_; }

  LiveEngines& engines() { return engines_; }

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
  // Each step of the road to the first picture, once per road, on the thread where it happened
  // (connect directly); `steadyNs` is when, on std::chrono::steady_clock.
  void roadStep(live::RoadStep step, qint64 steadyNs);
  // Main thread: the link the stream takes (a LiveLinkType or the P2P link's kind), at the relay
  // registration, the P2P connect and its outcome, and at a tick that finds the kind changed.
  void linkTypeChanged(int linkType);
  // Main thread, at each tick: the bytes of video frames and sound blocks since the last one;
  // none while playback is stopped.
  void speedMeasured(qint64 videoBytesPerSecond, qint64 audioBytesPerSecond);
  // Main thread, at the tick that finds it: the sound server went away (talk and the device's
  // sound stopped; the picture goes on) or came back.
  void soundServerLost(bool lost);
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
  LiveSession(std::shared_ptr<LiveEngines> engines, LiveSessionDevice& device,
              PictureSink& pictures);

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
    // The P2P link's kind is reported at the ticks, from its connect to the next registration.
    bool p2pLinked = false;
    std::optional<int> linkType;   // as last reported
    bool soundServerLost = false;  // as last reported
    uint64_t tokenAttempt = 0;     // a token reply of an older attempt is dropped
    uint64_t p2pAttempt = 0;       // so is the outcome of an older P2P connect
  };

  void publishLeaving() { loops_->setFramesWanted(!leaving()); }
  void setPosition(LiveSessionPosition position);
  void tokenArrived(uint64_t attempt, bool success, const std::optional<QString>& text);
  void waitForEarlierSession(uint64_t attempt);
  void p2pConnectedWith(uint64_t attempt, int result, qint64 startedNs, qint64 returnedNs);
  void closeP2P();
  void fail(const char* report);
  void reportLinkType(int linkType);
  void reconnectLater();
  void deviceReply(int type, std::span<const uint8_t> payload);
  void deviceBusy(std::span<const uint8_t> payload);
  void pictureDrawn(QSize picture, uint64_t epoch) override;
  // Any thread: tells the step the first time this road passes it.
  void passedStep(RoadStep step) override { passStep(step); }
  void passStep(RoadStep step, qint64 steadyNs = 0);

  // Goes with the last session that holds it.
  const std::shared_ptr<LiveEngines> enginesHeld_;
  LiveEngines& engines_;
  LiveSessionDevice& device_;
  PictureSink& pictures_;
  State state_;
  // The road's steps passed so far, one bit each.
  std::atomic<uint32_t> roadStepsPassed_{0};
  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager_;
  std::shared_ptr<devlink::P2PHelper> p2pHelper_;
  std::shared_ptr<media::AVDataCodec> avDataCodec_;
  const std::shared_ptr<LiveSoundEndpoint> soundEndpoint_;
  // The loops end (in endLoops) before anything they report to goes.
  const std::unique_ptr<LiveStreamLoops> loops_;
  // Its frames use the loops' counters: it goes first.
  HistoryPlaybackMode historyPlayback_{*this, pictures_};
};

}  // namespace live

#pragma once

#include <QString>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "devices/device_model.h"
#include "link/live_room_connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "live/pacing_clock.h"
#include "media/av_data_codec.h"
#include "platform/main_queue.h"
#include "ui_foundation/base_view_controller.h"

namespace media {
class EAGLView;
}
namespace ui {
class RunLoopTimer;
}

namespace live {

class LiveSoundEndpoint;

// The base screen of the live view: the live session with one device. It asks the cloud for
// the device's token, opens the relay session, asks for the stream, opens the P2P session when
// the relay says so, runs the read and display loops, plays the device's sound and sends the
// user's voice, reads the device's replies, reconnects after relay errors and tears everything
// down when the screen goes away. Its hooks draw a full-screen picture and nothing else; the
// live screen replaces them.
//
// Threads: the screen, the relay events, the session steps and every report run on the main
// thread; the P2P connect and close on one serial queue; the read loop and the display loop
// each on a thread of its own, which main starts and joins; the audio unit's callbacks on its
// thread, through the sound endpoint. What the loops share with main is atomic. No thread but
// main holds the screen.
class LivingRoomBaseVC : public BaseViewController,
                         public devlink::LiveRoomConnectSeverManagerDelegate {
  Q_OBJECT

 public:
  using TokenCompletion = std::function<void(bool success, const std::optional<QString>& text)>;

  LivingRoomBaseVC();
  ~LivingRoomBaseVC() override;

  // Main thread, the screen.
  virtual void setDevModel(const devices::DeviceModelPtr& model);
  const devices::DeviceModelPtr& devModel() const { return devModel_; }
  void clickBaseBackButton(QObject* sender = nullptr) override;
  void backToLastViewController();
  void hangUp();

  // Main thread, the session.
  void loadData();
  void reconnectFormLoadData();
  // Another device's session replaces this one at once, whatever was under way: a reconnect
  // is ended, playback is left without asking for the old stream, the talk microphone is
  // switched off and the old device's frames are dropped, then the links are torn down and the
  // session loads again from the new record's token.
  void reloadForNewDevice();
  void connectSever();
  void p2pConnect();
  void disconnectSever();
  void end();
  void stopTask();
  // Any thread: the failure goes to showReconnectPlayBtnView on the main queue. getTokenError:
  // the retry starts from the token request (true) or from scratch (false).
  void showTips(const QString& title, const std::optional<QString>& message, bool getTokenError);
  void addTimer();
  void removeTimer();
  virtual void updateOncePerSecond();
  // The device access token of `model`, written into that record; the completion runs on the
  // main thread, and not at all once the screen is disappearing.
  virtual void getDeviceAccessToken(const devices::DeviceModelPtr& model,
                                    TokenCompletion completion);

  // Main thread, made on first use.
  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager();
  std::shared_ptr<devlink::P2PHelper> p2pHelper();
  std::shared_ptr<media::AVDataCodec> avDataCodec();
  media::EAGLView* playEaglView();

  // The picture path.
  void initP2PAndDCodec();  // main thread
  // The frame parser's callback (read loop): type 0 a whole H.264 frame with its time behind
  // it, type 1 an audio block's A-law bytes.
  void dealFrame(const unsigned char* data, int len, int type);
  void displayVideo();  // main thread
  // The pacing clock of display loops started from now on; null for the steady clock.
  void setPacingClock(std::shared_ptr<PacingClock> clock);

  // The sound path. One block of device A-law sound from the frame stream or the raw channel;
  // timeUs is the block's time on the frames' clock.
  void dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs);
  // Main thread: the audio unit starts with the audio session, in order on the audio queue.
  void startAudioUnit();
  void addAudioSessionNotification();

  // The relay's events (main thread).
  void didConnectToSever() override;
  void didConnectToDevice() override {}
  void hadDisconnectToSeverWithErrorType(int type) override;
  void hadDisconnectToLocalDevice() override {}
  void didRevH264Data(const uint8_t* data, int len) override;
  void didRevAACData(const uint8_t*, int) override {}
  void didUnlockedWithType(bool unlocked) override;
  void didRevData(const uint8_t* data, int len, int type) override;

  // The audio unit's, through the sound endpoint (its thread).
  void recordAudioData(const char* data, int len);
  bool hasPlayBackAudioData() const { return true; }
  void getPlayBackAudioData(char* data, int* len);

  // Hooks the live screen replaces. The base draws a full-screen picture and nothing else.
  virtual void setupUI();
  virtual void willConnectP2P() {}
  virtual void didConnectToP2P() {}
  // The display loop's thread, after every drawn frame.
  virtual void canRenderLivePicture() {}
  virtual void receivedBatteryValue(std::span<const uint8_t> /*payload*/) {}
  virtual int sendBatteryInstruction() { return -1; }
  virtual void showReconnectPlayBtnView(const QString& /*title*/,
                                        const std::optional<QString>& /*message*/,
                                        bool /*getTokenError*/) {}
  virtual void showIndicatorView(bool /*show*/) {}
  virtual void receivedUnlockResponse(bool /*unlocked*/) {}
  // The payload may be empty: the hook must check before reading byte 0.
  virtual void receivedResolutionValue(std::span<const uint8_t> /*payload*/) {}
  virtual void receivedPlaybackVideoList(std::span<const uint8_t> /*payload*/) {}
  virtual void recivedGetPlaybackVideoDataResponse(int /*len*/) {}
  virtual void recivedStopPlaybackVideoDataResponse(std::span<const uint8_t> /*payload*/) {}
  // A frame that arrived while isPlayback: on the read loop's thread with its frame time, or
  // on the main thread from the relay, which carries none. The bytes are valid during the call.
  virtual void receivedHistoryPlaybackH264Data(const uint8_t* /*data*/, int /*length*/,
                                               std::optional<uint64_t> /*timeUs*/) {}

  // State, readable from any thread.
  bool isCall() const { return isCall_; }
  bool isTransfer() const { return isTransfer_; }
  void setIsTransfer(bool transfer) { isTransfer_ = transfer; }
  bool isClickPushNoti() const { return isClickPushNoti_; }
  void setIsClickPushNoti(bool clicked) { isClickPushNoti_ = clicked; }
  bool isPlayback() const { return isPlayback_; }
  void setIsPlayback(bool playback) { isPlayback_ = playback; }
  bool isWillDisAppear() const { return isWillDisAppear_; }
  bool isClickBackBtn() const { return isClickBackBtn_; }
  bool isLowPower() const { return isLowPower_; }
  bool isReconnect() const { return isReconnect_; }
  bool isStartDisplay() const { return isStartDisplay_; }
  bool isReadP2P() const { return isReadP2P_; }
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
  // Pictures handed to the view since the process started (the first one counts five times).
  int64_t picturesShown() const { return picturesShown_; }
  // The frame time (microseconds since 1970) of the picture last handed to the view.
  uint64_t drawnFrameTimeUs() const { return drawnFrameTimeUs_; }
  const QUuid& uuid() const { return uuid_; }

  // Loop threads of the live view running in the process.
  static int runningLoops();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Counts one playback frame of `len` bytes; returns the frames counted since the last reset.
  // Under pictureWriter(), with the drawing the count decides.
  int countPlaybackFrame(int len) {
    videoCountLength_ += len;
    return ++playVideoCount_;
  }
  // The video and audio frame and byte counters start again from 0. Under the picture writer's
  // lock: a frame counted before the reset is not drawn after it as if it came later.
  void resetPlayCounts() {
    std::lock_guard writer(pictureWriter_);
    resetCountLengths();
    playVideoCount_ = 0;
    playAudioCount_ = 0;
  }
  // Held by whoever decodes into the picture buffer and shows it: one writer at a time.
  std::mutex& pictureWriter() { return pictureWriter_; }
  // Main thread: tells the read and display loops to stop and joins them. A screen whose hooks
  // the loops call ends them before its own parts go.
  void endLoops();
  // Runs `fn` with the screen on the main queue if it is still there then. Any thread: the
  // screen is held on main only.
  template <class Screen, class Fn>
  void onMainQueue(Fn fn) {
    platform::MainQueue::async([weak = weak_from_this(), fn = std::move(fn)] {
      if (const auto screen = weak.lock()) fn(static_cast<Screen&>(*screen));
    });
  }

 private:
  bool leaving() const { return isClickBackBtn_ || isWillDisAppear_; }
  std::shared_ptr<LivingRoomBaseVC> self();
  void tokenArrived(uint64_t attempt, const devices::DeviceModelPtr& model, bool success,
                    const std::optional<QString>& text);
  void waitForEarlierSession(uint64_t attempt);
  void p2pConnected(uint64_t attempt, int result);
  void closeP2P();
  void failed(const char* report);
  void reconnectLater();
  void deviceReply(int type, std::span<const uint8_t> payload);
  void deviceBusy(std::span<const uint8_t> payload);

  // The picture path's threads.
  void readP2PData(uint64_t generation);
  void readH264DataToDisplay(uint64_t generation, std::shared_ptr<PacingClock> clock);
  // The process's frame parser no longer calls this screen (its end).
  void forgetFrameCallback();
  // Has the loops' waits check their stops again; call it after changing what they stop on.
  void wakeLoops();
  // Into the video ring; `mayWait` on the read loop, never on main.
  void insertVideoFrame(const uint8_t* data, int len, uint64_t timeUs, bool mayWait);
  // timeUs: the frame time the stream carried, none on the relay.
  void handleVideoFrame(const uint8_t* data, int len, std::optional<uint64_t> timeUs, bool mayWait);

  // Main thread.
  devices::DeviceModelPtr devModel_;
  QUuid uuid_;
  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager_;
  std::shared_ptr<devlink::P2PHelper> p2pHelper_;
  std::shared_ptr<media::AVDataCodec> avDataCodec_;
  media::EAGLView* playEaglView_ = nullptr;
  ui::RunLoopTimer* timer_ = nullptr;
  uint64_t tokenAttempt_ = 0;  // a token reply of an older attempt is dropped
  uint64_t p2pAttempt_ = 0;    // so is the outcome of an older P2P connect
  // This session's P2P link is up: a link still closing belongs to the session before.
  bool p2pOpen_ = false;
  std::shared_ptr<PacingClock> pacingClock_;
  std::thread readThread_;
  std::thread displayThread_;
  const std::shared_ptr<LiveSoundEndpoint> soundEndpoint_;

  // Shared with the loops, the audio thread and the raw channel.
  std::atomic<bool> isCall_{false};
  std::atomic<bool> isTransfer_{false};
  std::atomic<bool> isClickPushNoti_{false};
  std::atomic<bool> isPlayback_{false};
  std::atomic<bool> isWillDisAppear_{false};
  std::atomic<bool> isClickBackBtn_{false};
  std::atomic<bool> isLowPower_{false};
  std::atomic<bool> isReconnect_{false};
  std::atomic<bool> isStartDisplay_{false};
  std::atomic<bool> isReadP2P_{false};
  std::atomic<int> m_vwidth_{0};
  std::atomic<int> m_vheight_{0};
  std::atomic<int> playVideoCount_{0};
  std::atomic<int> playAudioCount_{0};
  std::atomic<int64_t> videoCountLength_{0};
  std::atomic<int64_t> audioCountLength_{0};
  std::atomic<int> frameOfCount_{0};
  std::atomic<int64_t> picturesShown_{0};
  std::atomic<uint64_t> drawnFrameTimeUs_{0};
  std::atomic<int64_t> start_{0};  // the pacing's anchor draw, microseconds on its clock
  std::atomic<int64_t> end_{0};
  // Each loop runs while the generation it started with is current.
  std::atomic<uint64_t> readGeneration_{0};
  std::atomic<uint64_t> displayGeneration_{0};
  std::atomic<bool> displayLoopRunning_{false};
  // Bumped when the rings and parser are reset: a frame waiting for ring space gives up.
  std::atomic<uint64_t> streamGeneration_{0};
  // After a dropped frame, frames are dropped up to the next key frame.
  std::atomic<bool> dropUntilKeyFrame_{false};
  std::mutex pictureWriter_;
};

}  // namespace live

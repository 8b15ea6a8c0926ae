#pragma once

#include <QSize>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "devices/device_model.h"
#include "live/session/live_engines.h"
#include "live/session/live_session.h"
#include "platform/main_queue.h"
#include "ui_foundation/base_view_controller.h"

namespace media {
class EAGLView;
}
namespace ui {
class RunLoopTimer;
}

namespace live {

// The base screen of the live view: it shows the live session with one device. The session
// (LiveSession) runs the road from the token to the teardown; the screen owns one, starts it
// when it appears and stops it when it goes, shows its pictures in a full-screen picture view
// and turns its signals into the hooks the live screen replaces. The road's methods stay here
// as forwards, so the screen reads as the session does.
//
// Threads: the screen, its hooks and every signal it takes run on the main thread. The only
// thing of the screen another thread reaches is the picture buffer of its view, through the
// picture sink.
class LivingRoomBaseVC : public BaseViewController, private LiveSessionDevice {
  Q_OBJECT

 public:
  using TokenCompletion = LiveSessionDevice::TokenCompletion;

  // Its session runs on `engines`.
  explicit LivingRoomBaseVC(std::shared_ptr<LiveEngines> engines);
  ~LivingRoomBaseVC() override;

  // Main thread, the screen.
  virtual void setDevModel(const devices::DeviceModelPtr& model);
  const devices::DeviceModelPtr& devModel() const { return devModel_; }
  void clickBaseBackButton(QObject* sender = nullptr) override;
  void backToLastViewController();
  // Any thread: backToLastViewController on the main queue, if the screen is still there then.
  void callbackDismiss();
  void hangUp();

  // Main thread, the session.
  LiveSession& session() { return *session_; }
  void loadData() { session_->loadData(); }
  void reconnectFormLoadData() { session_->reconnectFormLoadData(); }
  // Another device's session replaces this one at once, whatever was under way: a reconnect
  // is ended, playback is left without asking for the old stream, the talk microphone is
  // switched off and the old device's frames are dropped, then the links are torn down and the
  // session loads again from the new record's token.
  void reloadForNewDevice() { session_->reloadForNewDevice(); }
  void connectSever() { session_->connectSever(); }
  void disconnectSever() { session_->disconnectSever(); }
  void end() { session_->end(); }
  // Any thread: the failure goes to showReconnectPlayBtnView on the main queue. getTokenError:
  // the retry starts from the token request (true) or from scratch (false).
  void showTips(const QString& title, const std::optional<QString>& message, bool getTokenError) {
    session_->showTips(title, message, getTokenError);
  }
  void addTimer();
  void removeTimer();
  virtual void updateOncePerSecond();
  // The device access token of `model`, written into that record; the completion runs on the
  // main thread, and not at all once the screen is disappearing.
  virtual void getDeviceAccessToken(const devices::DeviceModelPtr& model,
                                    TokenCompletion completion);

  std::shared_ptr<devlink::LiveRoomConnectSeverManager> severManager() {
    return session_->severManager();
  }
  std::shared_ptr<devlink::P2PHelper> p2pHelper() { return session_->p2pHelper(); }
  std::shared_ptr<media::AVDataCodec> avDataCodec() { return session_->avDataCodec(); }
  // Main thread, made on first use.
  media::EAGLView* playEaglView();

  // The sound path. One block of device A-law sound from the frame stream or the raw channel;
  // timeUs is the block's time on the frames' clock.
  void dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs) {
    session_->dealAndPlayAudioWithData2(data, len, timeUs);
  }

  // The relay's events, as the session takes them (main thread).
  void hadDisconnectToSeverWithErrorType(int type) {
    session_->hadDisconnectToSeverWithErrorType(type);
  }
  void didRevH264Data(const uint8_t* data, int len) { session_->didRevH264Data(data, len); }
  void didRevData(const uint8_t* data, int len, int type) { session_->didRevData(data, len, type); }

  // Hooks the live screen replaces, sent on the main thread. The base draws a full-screen
  // picture and nothing else.
  virtual void setupUI();
  // The relay registered and the stream was asked for.
  virtual void didConnectToSever() {}
  virtual void willConnectP2P() {}
  virtual void didConnectToP2P() {}
  // After a drawn frame of this size, in the session's picture epoch `epoch`.
  virtual void canRenderLivePicture(QSize /*picture*/, uint64_t /*epoch*/) {}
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

  // State (main thread, but isPlayback and the counters: any thread).
  bool isCall() const { return isCall_; }
  bool isTransfer() const { return session_->isTransfer(); }
  void setIsTransfer(bool transfer) { session_->setIsTransfer(transfer); }
  bool isClickPushNoti() const { return isClickPushNoti_; }
  void setIsClickPushNoti(bool clicked) { isClickPushNoti_ = clicked; }
  bool isPlayback() const { return session_->isPlayback(); }
  void setIsPlayback(bool playback) { session_->setIsPlayback(playback); }
  bool isWillDisAppear() const { return session_->isWillDisAppear(); }
  bool isClickBackBtn() const { return session_->isClickBackBtn(); }
  bool isLowPower() const { return session_->isLowPower(); }
  bool isReconnect() const { return session_->isReconnect(); }
  int m_vwidth() const { return session_->loops().m_vwidth(); }
  int m_vheight() const { return session_->loops().m_vheight(); }
  void setVideoSize(int width, int height) { session_->loops().setVideoSize(width, height); }
  int playVideoCount() const { return session_->loops().playVideoCount(); }
  int playAudioCount() const { return session_->loops().playAudioCount(); }
  void resetCountLengths() { session_->loops().resetCountLengths(); }
  int frameOfCount() const { return session_->loops().frameOfCount(); }
  // Pictures handed to the view since the process started (the first one counts five times).
  int64_t picturesShown() const { return session_->loops().picturesShown(); }
  // The frame time (microseconds since 1970) of the picture last handed to the view.
  uint64_t drawnFrameTimeUs() const { return session_->loops().drawnFrameTimeUs(); }
  const QUuid& uuid() const { return uuid_; }

  // Loop threads of the live sessions running on this screen's engines.
  int runningLoops() { return session_->engines().runningLoops; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void resetPlayCounts() { session_->loops().resetPlayCounts(); }
  std::mutex& pictureWriter() { return session_->loops().pictureWriter(); }
  // Main thread: tells the read and display loops to stop and joins them, and ends the
  // playback frames. A screen whose view the loops draw in ends them before its own parts go.
  void endLoops() { session_->endLoops(); }
  // Runs `fn` with the screen on the main queue if it is still there then. Any thread: the
  // screen is held on main only.
  template <class Screen, class Fn>
  void onMainQueue(Fn fn) {
    platform::MainQueue::async([weak = weak_from_this(), fn = std::move(fn)] {
      if (const auto screen = weak.lock()) fn(static_cast<Screen&>(*screen));
    });
  }

 private:
  // The view's picture buffer, as the display loop reaches it.
  class ViewPictureSink : public PictureSink {
   public:
    explicit ViewPictureSink(LivingRoomBaseVC& screen) : screen_(screen) {}
    std::shared_ptr<media::YuvPictureBuffer> getBuffer() override;
    void showYUV(int width, int height) override;
    void drawCleanView() override;

   private:
    LivingRoomBaseVC& screen_;
  };

  QString deviceUid() const override;
  QString deviceAccessToken() const override;
  void requestDeviceAccessToken(TokenCompletion completion) override;
  void takeSessionSignals();

  devices::DeviceModelPtr devModel_;
  QUuid uuid_;
  bool isCall_ = false;
  bool isClickPushNoti_ = false;
  media::EAGLView* playEaglView_ = nullptr;
  ui::RunLoopTimer* timer_ = nullptr;
  ViewPictureSink pictureSink_{*this};
  const std::shared_ptr<LiveSession> session_;
};

}  // namespace live

#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>

#include "live/living_room_base_vc.h"
#include "live/video_play_back_manager_view.h"
#include "platform/main_queue.h"

namespace platform {
class SoundPlayer;
}

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
}  // namespace ui

namespace live {

class LiveTopView;
class LiveVideoView;
class LiveFuncView;
class LiveBottomView;
class LivePlayBtnView;
class ResolutionOptionsView;
class RecordIndicationLampView;

// The screen on which the user watches one device live: the top bar, the video area with the
// picture, the function panel and the bottom bar, with the busy indicator, the play-again
// overlay, the resolution choice, the recording lamp and the snapshot flash over them. The
// base runs the session and calls the hooks answered here. One per process, reused for every
// device; the call handling switches it to another device with answerNewIncoming().
//
// Sizes: the video area's layout size is in points and the decoded picture's size in pixels;
// the picture's size comes to the main thread with each drawn picture.
class LiveRoomViewController : public LivingRoomBaseVC, public VideoPlayBackManagerViewDelegate {
  Q_OBJECT

 public:
  explicit LiveRoomViewController(std::shared_ptr<LiveEngines> engines);
  ~LiveRoomViewController() override;

  void setDevModel(const devices::DeviceModelPtr& model) override;

  // For the call handling.
  void answerNewIncoming(const devices::DeviceModelPtr& model);
  void rotationPortrait();
  bool isUpdateFrameOnce() const { return isUpdateFrameOnce_; }

  // The doorbell banner: shown after an orientation change under way has completed.
  void showTopAlertView(const QString& title, const QString& detail);
  void hiddenTopAlertView();

  // Instruction.
  int sendBatteryInstruction() override;
  int sendUnlockInstruction();
  // value 1 or 2, the two picture qualities.
  int sendSetResolutionInstruction(uint8_t value);
  int sendGetResolutionInstruction();
  int sendStopPlaybackInstruction();
  // Times in microseconds since 1970.
  int sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime);
  int sendPlaybackVideoListInstruction(uint64_t startTime, uint64_t endTime);

  // Hooks of the base.
  void setupUI() override;
  void didConnectToSever() override;
  void receivedBatteryValue(std::span<const uint8_t> payload) override;
  void receivedUnlockResponse(bool unlocked) override;
  void receivedResolutionValue(std::span<const uint8_t> payload) override;
  void canRenderLivePicture(QSize picture, uint64_t epoch) override;
  void updateOncePerSecond() override;
  void showReconnectPlayBtnView(const QString& title, const std::optional<QString>& message,
                                bool getTokenError) override;
  void showIndicatorView(bool show) override;

  // The panel and the bar.
  void clickFunctionView(ui::Button* button);
  void clickBottomView();

  // Actions.
  void recordFunction(ui::Button* button);
  void startRecordVideo(ui::Button* button);
  void stopRecordVideo();
  void showRecordLampView(bool show);
  void shootFunction();
  void intercomFunction();
  void transferFunction(ui::Button* button);
  void unlockFunction();
  void playAudio(const QString& name);
  void snapshotAnimat(const QImage& picture = {});
  void alertViewWithTitle(const QString& title, std::function<void()> confirm);

  // Refresh and orientation.
  void updateVideoFrame();
  void reRenderEaglView(float width, float height);
  void updateOtherView();
  // The speed the session measured over the last second, in bytes.
  void updateSpeedLabel(int64_t videoBytes, int64_t audioBytes);
  void recoverVideoFunctionView();
  void recoverTopView();
  // Lets the app turn to landscape, unless the in-app call view rings.
  void beginRotation();
  void endRotation();
  void updateTolandscapeFrame();
  void updateToVerticalFrame();
  void viewWillTransitionToSize(const QSize& size) override;
  // Escape and Alt+Left close the history panel first, back to live.
  bool keyboardBack() override;
  void statusBarOrientatianWillChange();
  void statusBarOrientatianDidChange();

  // State.
  bool isLandscape() const { return isLandscape_; }
  bool isWillChangeOrientation() const { return isWillChangeOrientation_; }
  int curInterfaceOrientation() const { return curInterfaceOrientation_; }
  double defaultVideoHeight() const { return defaultVideoHeight_; }
  // The video area's size as laid out, in points.
  QSizeF videoLayoutSize() const { return videoLayoutSize_; }
  QRectF verticalVideoFrame() const { return verticalVideoFrame_; }
  // The decoded picture's size, in pixels, as the last drawn picture brought it.
  QSize pictureSize() const { return pictureSize_; }
  bool isRecordLampShown() const;
  bool isVideoTouchable() const;

  // Views, made on first use.
  LiveTopView* topView();
  LiveVideoView* videoView();
  LiveFuncView* functionView();
  LiveBottomView* bottomView();
  LivePlayBtnView* playBtnView();
  ui::ImageView* snapshotView();
  ui::ActivityIndicatorView* indicatorView();
  RecordIndicationLampView* recordLampView();
  ResolutionOptionsView* resolutionView();
  VideoPlayBackManagerView* historyPlaybackView();

  // History playback: the panel's answers, main thread.
  void videoPlayBackManagerViewWillHide() override;
  void videoPlayBackManagerViewDidHide() override;
  void videoPlayBackManagerViewWillShow() override;
  void videoPlayBackManagerViewDidShow() override;
  void didClickPlayButtonWithState(uint64_t state, int selectedTime, const QString& date) override;
  void didSelectedDateWithDateString(const QString& date) override;
  void didStopDragTimeLineViewWithSelectedTime(int selectedTime, const QString& date) override;
  // The device's playback replies, main thread.
  void receivedPlaybackVideoList(std::span<const uint8_t> payload) override;
  void recivedGetPlaybackVideoDataResponse(int len) override;
  void recivedStopPlaybackVideoDataResponse(std::span<const uint8_t> payload) override;
  // Any thread: a frame that arrived while isPlayback, for the session's playback to play.
  void receivedHistoryPlaybackH264Data(const uint8_t* data, int length,
                                       std::optional<uint64_t> timeUs) {
    historyPlayback().receivedHistoryPlaybackH264Data(data, length, timeUs);
  }
  // Main thread. No date: today.
  void getVideoListWithSelectedDateString(const std::optional<QString>& date);
  // Seconds since 1970.
  void getRecVideoDataWithStartTime(double startTime, double endTime);
  void playbackStop();
  void delayPerform();
  void dragPlaybackHistoryVideoData();
  // Main thread: the time line follows a played frame's second of the day.
  void refreshHistoyrPlaybackView(int second);
  // Puts the panel under the video area, or takes it away again.
  void historyPlaybackFunction();
  // The zone and present moment of playback's days; set while the panel is closed.
  void setPlaybackCalendar(PlaybackCalendar calendar);
  const PlaybackCalendar& playbackCalendar() const { return playbackCalendar_; }
  // kPlaybackPlaying, kPlaybackStopped, 0 before either.
  static constexpr uint64_t kPlaybackPlaying = HistoryPlaybackMode::kPlaying;
  static constexpr uint64_t kPlaybackStopped = HistoryPlaybackMode::kStopped;
  uint64_t playbackState() { return historyPlayback().playbackState(); }
  uint64_t playbackLastTime() { return historyPlayback().playbackLastTime(); }
  bool isRestartPending() const { return playbackRestart_.active(); }
  // Playback pictures drawn since the screen was made.
  int64_t playbackPicturesShown() { return historyPlayback().picturesShown(); }

 protected:
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::weak_ptr<LiveRoomViewController> weakSelf();
  void addSubViews();
  void addNotiObserver();
  void didEnterBackground();
  void willAppearUIHandle();
  void willDisappearUIHandle();
  void pictureDrawn(uint64_t generation, QSize picture);
  void layoutViews();
  void setVideoTouchable(bool touchable);
  void presentTopAlert(const QString& title, const QString& detail);
  void cancelTimers();
  static QSize screenSize();
  // History playback.
  uint64_t dayWindowEndUs(const QString& date) const;
  void listCompleted();
  HistoryPlaybackMode& historyPlayback() { return session().historyPlayback(); }
  void takePlaybackSignals();
  // Main thread: play request `play` went back in time and stopped.
  void playbackWentBack(uint64_t play);
  // Seconds since 1970 of a play request's start and end.
  std::optional<std::pair<double, double>> playWindow(int second, const QString& date) const;

  bool isShouldRecord_ = false;
  bool isLandscape_ = false;
  bool isWillChangeOrientation_ = false;
  bool isUpdateFrameOnce_ = false;
  // A picture came before this device's relay session was up: ask for the resolution once it is.
  bool resolutionWanted_ = false;
  bool videoFullScreen_ = false;
  double defaultVideoHeight_ = 0;
  int curInterfaceOrientation_ = 0;
  QRectF verticalVideoFrame_;
  QSizeF videoLayoutSize_;
  QSize pictureSize_;

  platform::TimerHandle rotationAfterPicture_;
  platform::TimerHandle rotationAfterFit_;
  platform::TimerHandle bannerWait_;
  int bannerWaitedMs_ = 0;

  LiveTopView* topView_ = nullptr;
  LiveVideoView* videoView_ = nullptr;
  LiveFuncView* functionView_ = nullptr;
  LiveBottomView* bottomView_ = nullptr;
  // Out of the view tree while hidden.
  std::unique_ptr<LivePlayBtnView> playBtnView_;
  // The click or shutter sound playing; the next one replaces it.
  std::unique_ptr<platform::SoundPlayer> audioPlayer_;
  ui::ImageView* snapshotView_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  QWidget* indicatorBox_ = nullptr;
  RecordIndicationLampView* recordLampView_ = nullptr;
  ResolutionOptionsView* resolutionView_ = nullptr;
  VideoPlayBackManagerView* historyPlaybackView_ = nullptr;
  QPointer<ui::Button> recordButton_;

  // History playback: the session plays the frames; the state, the play window, the last
  // second and the pairing of the device's replies with their requests are its playback mode's.
  PlaybackCalendar playbackCalendar_;
  std::pair<int, QString> playBackDateArr_;
  platform::TimerHandle playbackRestart_;
};

}  // namespace live

#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "local_video_model.h"
#include "ui_foundation/base_view_controller.h"

class SelectMaskView;
class TipsAlertView;

namespace media {
class EAGLView;
}
namespace ui {
class Button;
class Label;
class LongPressGestureRecognizer;
class Slider;
class TapGestureRecognizer;
}  // namespace ui

namespace events {

class ClipPlayer;

// One stored clip full screen, on our own playback: a control bar (play, slider, elapsed and
// total time) and the navigation bar, both fading out 3 s after play; a long press (or the Menu
// key, Shift+F10) offers sharing and saving. Turns with the device while shown.
class PlayRecVideoViewController : public BaseViewController {
  Q_OBJECT

 public:
  using Timer = std::function<void(int ms, std::function<void()> fire)>;

  PlayRecVideoViewController();
  ~PlayRecVideoViewController() override;

  void setVideoPath(const QString& path) { videoPath_ = path; }
  void setVideoFileModel(const LocalVideoModel& model) { videoFileModel_ = model; }
  QString videoPath() const { return videoPath_; }
  // The hide-the-bars timer; tests fire it.
  void setTimer(Timer timer) { timer_ = std::move(timer); }

  static QString timeText(double seconds, int timeType);
  void setPlayerControlViewWithDuration(double duration);
  void startPlayer();
  void stopPlayer();
  void clickTap();
  void showNavBarAndStatusBar();
  void hiddenNavBarAndStatusBar();
  void didSelectedMenuItem(int64_t index);
  void clickBaseBackButton(QObject* sender = nullptr) override;
  // Escape and Alt+Left close the menu while it is up, else leave as the back button does, also
  // while the bars are faded.
  bool keyboardBack() override;

  bool playerStatus() const { return playerStatus_; }
  bool barsShown() const { return barsShown_; }
  int timeType() const { return timeType_; }
  ClipPlayer* player() const { return player_.get(); }
  media::EAGLView* videoView() const { return videoView_; }
  ui::Button* playButton() const { return playButton_; }
  ui::Slider* progressSlider() const { return progressSlider_; }
  ui::Label* currentLabel() const { return currentLabel_; }
  ui::Label* totalLabel() const { return totalLabel_; }
  QWidget* playerControlView() const { return playerControlView_; }
  SelectMaskView* selectMaskView() const { return selectMaskView_; }
  bool prefersStatusBarHidden() const override { return !barsShown_; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The menu keys on the navigation bar (its back button) raise the menu too.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab while the bars are gone brings them back first.
  bool focusNextPrevChild(bool next) override;

 private:
  class Menus;
  // A clip that could not be opened says so; its OK leaves the player.
  void sayUnplayable();
  void activityHiddenTimer();
  void freezeHiddenTimer();
  void updateTime(double seconds);
  void videoPlayFinish();
  void layoutViews();
  void showTips(const QString& text);
  void endRotation();

  QString videoPath_;
  std::optional<LocalVideoModel> videoFileModel_;
  Timer timer_;
  uint64_t hideTicket_ = 0;  // a hide timer fires only while it is the latest
  bool playerStatus_ = false;
  bool barsShown_ = true;
  int timeType_ = 0;
  double videoDuration_ = 0;
  std::shared_ptr<Menus> menus_;
  std::unique_ptr<ClipPlayer> player_;
  media::EAGLView* videoView_ = nullptr;
  QWidget* playerControlView_ = nullptr;
  ui::Button* playButton_ = nullptr;
  ui::Slider* progressSlider_ = nullptr;
  ui::Label* currentLabel_ = nullptr;
  ui::Label* totalLabel_ = nullptr;
  SelectMaskView* selectMaskView_ = nullptr;
  ui::TapGestureRecognizer* tap_ = nullptr;
  ui::LongPressGestureRecognizer* longPress_ = nullptr;
};

}  // namespace events

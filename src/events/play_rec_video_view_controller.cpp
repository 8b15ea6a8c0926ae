/*
 * Plays one clip full screen, with a control bar that fades out together with the navigation bar.
 * startPlayer and stopPlayer keep the player, playerStatus_ and the button's selected state in
 * step; the slider's value is the position playback starts from. Ticks from the player move the
 * slider, and the end of the clip sets it back to zero. Hiding the bars runs on a ticket: a
 * delayed call acts only if no later one has changed hideTicket_. What viewWillAppear sets up
 * outside the screen, rotation, album delegate and event filter, viewWillDisappear takes back.
 */
#include "play_rec_video_view_controller.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>

#include "clip_player.h"
#include "media/view/eagl_view.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/photos_manager.h"
#include "platform/share_sheet.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/share_chooser.h"
#include "platform/ui/slider.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"
#include "ui_foundation/select_mask_view.h"
#include "ui_foundation/tips_alert_view.h"

namespace events {

using platform::PhotosManager;
using platform::PhotosManagerDelegate;

namespace {

constexpr int kBarHeight = 50;
constexpr int kBarsFadeMs = 300;

// The Menu key, or Shift+F10 as its usual substitute; KeypadModifier is masked out so that it does
// not spoil the exact match on Shift.
bool isMenuKey(const QKeyEvent& event) {
  const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return event.key() == Qt::Key_Menu ||
         (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

ui::Label* timeLabel(QWidget* parent) {
  auto* label = new ui::Label(QStringLiteral("00:00"), parent);
  label->setTextColor(Qt::white);
  label->setFont(ui::Style::systemFont(12));
  return label;
}

}  // namespace

// The long-press menu's and the album's answers.
class PlayRecVideoViewController::Menus : public SelectMaskViewDelegate,
                                          public PhotosManagerDelegate {
 public:
  explicit Menus(PlayRecVideoViewController& screen) : screen_(screen) {}
  void didSelectedMenuItem(qint64 index) override { screen_.didSelectedMenuItem(index); }
  void saveImageWithSuccess(bool success) override {
    screen_.showTips(
        platform::Strings::get(success ? "HistoryViewLanguage42" : "HistoryViewLanguage43"));
  }

 private:
  // A plain reference, as the screen makes and holds this object; a strong pointer kept elsewhere
  // must not be used after the screen has gone.
  PlayRecVideoViewController& screen_;
};

PlayRecVideoViewController::PlayRecVideoViewController()
    : timer_([](int ms, std::function<void()> fire) {
        platform::MainQueue::after(ms, std::move(fire));
      }),
      menus_(std::make_shared<Menus>(*this)) {}

PlayRecVideoViewController::~PlayRecVideoViewController() {
  // Stopping the sound may run the event loop: no tick may reach a screen going away.
  if (player_) disconnect(player_.get(), nullptr, this, nullptr);
  // Destroyed here, while the screen's other members are still whole, instead of in their own
  // order of destruction.
  player_.reset();
}

// Fractions are cut. Type 0 does not fold hours, so 3600 gives "60:00"; type 1 gives "01:02:05"
// for 3725; other types give an empty text.
QString PlayRecVideoViewController::timeText(double seconds, int timeType) {
  const int s = int(seconds);
  if (timeType == 0) return QString::asprintf("%02d:%02d", s / 60, s % 60);
  if (timeType == 1) return QString::asprintf("%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
  return {};
}

void PlayRecVideoViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("LocalVideoViewLanguage6"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("background-color: black;");
  // A path set beforehand wins over the model's.
  if (videoPath_.isEmpty() && videoFileModel_) videoPath_ = videoFileModel_->filePath;
  videoView_ = new media::EAGLView(this);
  videoView_->setAllowSetScreen(true);
  player_ = std::make_unique<ClipPlayer>(videoView_);
  // Connected before open, so no signal of the player is missed.
  connect(player_.get(), &ClipPlayer::finished, this, [this] { videoPlayFinish(); });
  // The elapsed time steps with the picture on screen, each second as it begins.
  connect(player_.get(), &ClipPlayer::secondReached, this,
          [this](double seconds) { updateTime(seconds); });
  // A failure is only logged at this point; viewDidAppear tells the user, once the screen can
  // present an alert.
  const bool opened = player_->open(videoPath_);
  DLOG("open %s: %d", qPrintable(videoPath_), opened ? 1 : 0);

  playerControlView_ = new QWidget(this);
  playerControlView_->setAttribute(Qt::WA_StyledBackground);
  playerControlView_->setStyleSheet("background-color: rgba(0, 0, 0, 128);");
  playButton_ = new ui::Button(playerControlView_);
  // Selected means playing: the button offers pause then. A state without an image of its own
  // would show the normal one, the play triangle.
  playButton_->setImage(ui::Image::named("ic_play"), ui::Button::Normal);
  playButton_->setImage(ui::Image::named("ic_pause"), ui::Button::Selected);
  // The selected state decides what a click does, so startPlayer and stopPlayer must keep it true
  // to the player.
  connect(playButton_, &QAbstractButton::clicked, this, [this] {
    if (playButton_->isSelected())
      stopPlayer();
    else
      startPlayer();
  });
  currentLabel_ = timeLabel(playerControlView_);
  totalLabel_ = timeLabel(playerControlView_);
  progressSlider_ = new ui::Slider(playerControlView_);
  // Touching the slider pauses, and letting go does not resume: the time text follows the finger,
  // and the play button goes on from the chosen place.
  connect(progressSlider_, &ui::Slider::touchDown, this, [this] { stopPlayer(); });
  connect(progressSlider_, &ui::Slider::valueChanged, this,
          [this] { currentLabel_->setText(timeText(progressSlider_->value(), timeType_)); });
  connect(progressSlider_, &ui::Slider::touchUpInside, this,
          [this] { currentLabel_->setText(timeText(progressSlider_->value(), timeType_)); });

  tap_ = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer&) { clickTap(); });
  longPress_ = new ui::LongPressGestureRecognizer(
      this,
      [this](ui::GestureRecognizer& g) {
        // The recognizer reports several states during one press; reacting to Began raises the
        // menu once.
        if (g.state() == ui::GestureRecognizer::State::Began) selectMaskView_->showMenuView();
      },
      1000);
  selectMaskView_ = new SelectMaskView({platform::Strings::get("HistoryViewLanguage40"),
                                        platform::Strings::get("HistoryViewLanguage41")},
                                       this);
  selectMaskView_->setDelegate(menus_);
  // Without a model the length comes from the opened player, cut to whole seconds. With one,
  // viewWillAppear uses the model's duration.
  if (!videoFileModel_) setPlayerControlViewWithDuration(double(int64_t(player_->duration())));
  layoutViews();
}

void PlayRecVideoViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  layoutViews();
}

void PlayRecVideoViewController::layoutViews() {
  // A resize may come before viewDidLoad; the views are made together there, so testing one is
  // enough here.
  if (!videoView_) return;
  videoView_->setGeometry(rect());
  videoView_->layoutSubviews();
  playerControlView_->setGeometry(0, height() - kBarHeight, width(), kBarHeight);
  playButton_->setGeometry(10, 5, 40, 40);
  currentLabel_->setGeometry(58, 0, 64, kBarHeight);
  totalLabel_->setGeometry(width() - 70, 0, 64, kBarHeight);
  // The slider takes what the fixed parts leave: in a width of 400 it runs from 124 for 202
  // pixels, to 326, and the total time starts at 330. A narrow window gives 0, not a negative
  // width.
  progressSlider_->setGeometry(124, 0, std::max(0, width() - 124 - 74), kBarHeight);
  selectMaskView_->setGeometry(rect());
  playerControlView_->raise();
  // Raised last, so the menu covers the control bar as well as the picture.
  selectMaskView_->raise();
}

void PlayRecVideoViewController::viewWillAppear(bool) {
  if (videoFileModel_) setPlayerControlViewWithDuration(videoFileModel_->duration);
  platform::Application::shared().setAllowRotation(true);
  PhotosManager::shareManager().setDelegate(menus_);
  // Lets eventFilter see the keys while the focus is on the navigation bar; viewWillDisappear
  // removes it again.
  if (auto* nav = navigationController()) nav->navigationBar()->installEventFilter(this);
}

void PlayRecVideoViewController::viewDidAppear(bool) {
  if (!player_->isOpen()) {
    sayUnplayable();
    return;
  }
  // startPlayer arms the delayed hiding, and the next call makes that ticket stale and hides the
  // bars at once.
  startPlayer();
  hiddenNavBarAndStatusBar();
}

void PlayRecVideoViewController::keyPressEvent(QKeyEvent* event) {
  if (isMenuKey(*event)) {
    selectMaskView_->showMenuView();
    return;
  }
  BaseViewController::keyPressEvent(event);
}

// Opens the menu for the menu key, or a context menu request from the keyboard, that lands on the
// navigation bar. Returning true keeps the bar from handling it too; a mouse request passes on.
bool PlayRecVideoViewController::eventFilter(QObject* watched, QEvent* event) {
  auto* nav = navigationController();
  if (nav && watched == nav->navigationBar()) {
    const bool menu =
        (event->type() == QEvent::ContextMenu &&
         static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) ||
        (event->type() == QEvent::KeyPress && isMenuKey(*static_cast<QKeyEvent*>(event)));
    if (menu) {
      selectMaskView_->showMenuView();
      return true;
    }
  }
  return BaseViewController::eventFilter(watched, event);
}

// Tab would move the focus among bars that have faded out, so they are brought back first. Their
// fades are finished at once, so the focus moves to something that is in full view.
bool PlayRecVideoViewController::focusNextPrevChild(bool next) {
  if (!barsShown_) {
    showNavBarAndStatusBar();
    ui::finishAnimations(playerControlView_);
    if (auto* nav = navigationController()) ui::finishAnimations(nav->navigationBar());
  }
  return BaseViewController::focusNextPrevChild(next);
}

void PlayRecVideoViewController::contextMenuEvent(QContextMenuEvent*) {
  selectMaskView_->showMenuView();
}

// Going back closes an open menu first and leaves the screen the next time. The null test covers a
// call before viewDidLoad.
bool PlayRecVideoViewController::keyboardBack() {
  if (selectMaskView_ && selectMaskView_->isMenuShown()) {
    selectMaskView_->hideMenuView();
  } else {
    clickBaseBackButton();
  }
  return true;
}

void PlayRecVideoViewController::sayUnplayable() {
  // Does nothing while something is presented already, so a second alert is not stacked on it.
  if (presentedViewController()) return;
  auto alert = ui::AlertController::alertControllerWithTitle(
      QString(), platform::Strings::get("ClipPlayerCannotOpen"));
  alert->addAction({platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default,
                    [this] { clickBaseBackButton(); }});
  presentViewController(alert, true);
}

void PlayRecVideoViewController::viewWillDisappear(bool) {
  PhotosManager::shareManager().setDelegate({});
  if (auto* nav = navigationController()) nav->navigationBar()->removeEventFilter(this);
  player_->pause();
  // Keeps a delayed hiding from running after the screen has left.
  freezeHiddenTimer();
  // Also read by a fade still under way: its end then leaves the navigation bar alone.
  barsShown_ = true;
  if (auto* window = hostWindow()) window->setStatusBarHidden(false);
  endRotation();
}

// Sets the range, the texts and the position back to the start, so it also serves as the reset
// after a clip ends.
void PlayRecVideoViewController::setPlayerControlViewWithDuration(double duration) {
  videoDuration_ = duration;
  const int s = int(duration);
  // Strictly above an hour: 3600 seconds read "60:00", while 3601 read "01:00:01".
  timeType_ = s > 3600 ? 1 : 0;
  totalLabel_->setText(timeText(s, timeType_));
  currentLabel_->setText(timeType_ == 1 ? "00:00:00" : "00:00");
  progressSlider_->setMaximumValue(float(duration));
  progressSlider_->setMinimumValue(0);
  progressSlider_->setValue(0);
}

void PlayRecVideoViewController::startPlayer() {
  // Starts at the whole second under the slider: 12.7 starts at 12.
  player_->play(double(int64_t(progressSlider_->value())));
  playerStatus_ = true;
  playButton_->setSelected(true);
  activityHiddenTimer();
}

void PlayRecVideoViewController::stopPlayer() {
  player_->pause();
  playerStatus_ = false;
  playButton_->setSelected(false);
  showNavBarAndStatusBar();
  // Must follow showNavBarAndStatusBar, which arms the delayed hiding; in the other order the bars
  // would fade away during a pause.
  freezeHiddenTimer();
}

void PlayRecVideoViewController::updateTime(double seconds) {
  // A tick that arrives after a pause is dropped, or it would pull the slider away from the place
  // the user is choosing.
  if (!playerStatus_) return;
  currentLabel_->setText(timeText(seconds, timeType_));
  progressSlider_->setValue(float(seconds));
}

// Hides the bars in three seconds unless something intervenes. A timer already running is not
// cancelled but outdated: if tickets 5 and 6 are handed out, the call holding 5 finds 6 in
// hideTicket_ and returns.
void PlayRecVideoViewController::activityHiddenTimer() {
  const uint64_t ticket = ++hideTicket_;
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  timer_(3000, [weak, ticket, this] {
    // weak is tested first, because hideTicket_ may be read only while the screen exists.
    if (weak.expired() || ticket != hideTicket_) return;
    hiddenNavBarAndStatusBar();
  });
}

// A new number with no timer behind it makes the pending calls stale.
void PlayRecVideoViewController::freezeHiddenTimer() { ++hideTicket_; }

void PlayRecVideoViewController::hiddenNavBarAndStatusBar() {
  freezeHiddenTimer();
  // Set before the fade starts, as its end reads this flag to decide whether the bar is still to
  // go.
  barsShown_ = false;
  if (auto* window = hostWindow()) window->setStatusBarHidden(true);
  if (auto* nav = navigationController()) {
    // The fade may outlast the screen or the navigation controller, so both are held weakly. The
    // bar is really hidden only at the fade's end; doing it now would cut the fade short.
    QPointer<ui::NavigationController> weakNav(nav);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::animateLook(nav->navigationBar(), {1, 1}, {0, 1}, kBarsFadeMs,
                    [weak, weakNav](bool finished) {
                      auto self = weak.lock();
                      // Shown again meanwhile: the bar stays.
                      if (!finished || !self || !weakNav) return;
                      if (!static_cast<PlayRecVideoViewController*>(self.get())->barsShown_)
                        weakNav->setNavigationBarHidden(true);
                    });
  }
  ui::animateLook(playerControlView_, {1, 1}, {0, 1}, kBarsFadeMs);
  // The player keeps the keys while its bars are gone: the Menu key raises the menu, Tab brings
  // the bars back.
  QWidget* focus = QApplication::focusWidget();
  auto* nav = navigationController();
  // The focus is taken over when nobody has it or when it sits in one of the fading bars. An open
  // menu or a presented screen keeps its own.
  const bool onBars = !focus || playerControlView_->isAncestorOf(focus) ||
                      (nav && nav->navigationBar()->isAncestorOf(focus));
  if (!presentedViewController() && !selectMaskView_->isMenuShown() && onBars)
    setFocus(Qt::OtherFocusReason);
}

void PlayRecVideoViewController::showNavBarAndStatusBar() {
  barsShown_ = true;
  if (auto* window = hostWindow()) window->setStatusBarHidden(false);
  if (auto* nav = navigationController()) {
    // Unhidden before the fade in, since an earlier hiding may have removed the bar altogether.
    nav->setNavigationBarHidden(false);
    ui::animateLook(nav->navigationBar(), {0, 1}, {1, 1}, kBarsFadeMs);
  }
  ui::animateLook(playerControlView_, {0, 1}, {1, 1}, kBarsFadeMs);
  // Shown bars go away again by themselves; stopPlayer outdates this call at once to keep them.
  activityHiddenTimer();
}

void PlayRecVideoViewController::clickTap() {
  // While paused the bars stay, and under an open menu a tap does not toggle them.
  if (!playerStatus_ || selectMaskView_->isMenuShown()) return;
  if (barsShown_)
    hiddenNavBarAndStatusBar();
  else
    showNavBarAndStatusBar();
}

void PlayRecVideoViewController::videoPlayFinish() {
  // Stopped first: with playerStatus_ false, a late tick cannot move the slider off the zero set
  // next, from which the next start plays the clip again.
  stopPlayer();
  setPlayerControlViewWithDuration(videoDuration_);
}

// The index follows the order of the two titles given to selectMaskView_: 0 shares the clip, 1
// saves it to the album, and others do nothing.
void PlayRecVideoViewController::didSelectedMenuItem(int64_t index) {
  if (videoPath_.isEmpty()) return;
  if (index == 0) {
    // Copied for the chooser, whose answer comes later and then does not depend on this screen.
    const QString path = videoPath_;
    presentViewController(ui::shareChooser([path](const QString& activity) {
                            if (activity.isEmpty()) {
                              DLOG("share cancelled");
                              return;
                            }
                            // The outcome goes to the log only.
                            platform::ShareSheet::shared().share(
                                path, activity, [](bool completed, const QString& activity) {
                                  DLOG("share %s completed %d", qPrintable(activity),
                                       completed ? 1 : 0);
                                });
                          }),
                          true);
  } else if (index == 1) {
    // The result comes back through Menus::saveImageWithSuccess, as viewWillAppear made menus_ the
    // album's delegate.
    PhotosManager::shareManager().saveVideo(videoPath_);
  }
}

void PlayRecVideoViewController::showTips(const QString& text) {
  auto* tip = new TipsAlertView;
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent(text);
  // WA_DeleteOnClose frees a tip when it closes; one that was not shown will not close, so it is
  // deleted here.
  if (!tip->isShow()) delete tip;
}

// Forbids rotation and turns the interface back to portrait. Leaving by the back button may run it
// twice, here and in viewWillDisappear, which sets the same values again.
void PlayRecVideoViewController::endRotation() {
  platform::Application::shared().setAllowRotation(false);
  ui::DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  ui::DeviceOrientation::attemptRotationToDeviceOrientation();
}

void PlayRecVideoViewController::clickBaseBackButton(QObject*) {
  // Back to portrait before the dismissal starts, so the screen underneath is not uncovered in
  // landscape.
  endRotation();
  dismissViewController(true);
}

}  // namespace events

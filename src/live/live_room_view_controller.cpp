/*
 * Runs the live picture's screen: it makes the subviews on demand, lays them out around the video
 * area and turns session events and device replies into changes of those views. Appearing locks
 * the controls until a picture of the current epoch is drawn, which unlocks them and schedules
 * rotation; disappearing takes down what was started. A switch to another device goes through both
 * steps without leaving the screen. Timers, notifications and overlay callbacks hold the screen
 * weakly, so it has to be owned by a shared_ptr.
 */
#include "live/live_room_view_controller.h"

#include <QPainter>

#include "account/app_messages.h"
#include "live/live_bottom_view.h"
#include "live/live_func_view.h"
#include "live/live_play_btn_view.h"
#include "live/live_screen_geometry.h"
#include "live/live_top_view.h"
#include "live/live_video_view.h"
#include "live/record_indication_lamp_view.h"
#include "live/resolution_options_view.h"
#include "live/top_alert_presenter.h"
#include "live/video_play_back_manager_view.h"
#include "media/view/eagl_view.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/sound_player.h"
#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "ui_foundation/qv_layout.h"

namespace live {
namespace {

constexpr int kTopViewHeight = 30;
constexpr int kRotationDelayMs = 1000;

// The snapshot flash: the picture with a thin red border.
class SnapshotFlashView : public ui::ImageView {
 protected:
  void paintEvent(QPaintEvent* event) override {
    ui::ImageView::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::red, 1.0));
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole line
    // inside. For a 100 by 80 view the path runs from 0.5 to 99.5 and from 0.5 to 79.5.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

}  // namespace

LiveRoomViewController::LiveRoomViewController(std::shared_ptr<LiveEngines> engines)
    : LivingRoomBaseVC(std::move(engines)) {
  takePlaybackSignals();
  // With this as the context object, Qt drops these connections when the screen is destroyed, so
  // the lambdas can use it directly.
  connect(&session(), &LiveSession::speedMeasured, this,
          [this](qint64 video, qint64 audio) { updateSpeedLabel(video, audio); });
  connect(&session(), &LiveSession::linkTypeChanged, this, [this](int linkType) {
    if (!session().leaving()) topView()->refreshNetTypeColorLabel(linkType);
  });
  connect(&session(), &LiveSession::soundServerLost, this, [this](bool lost) {
    if (!session().leaving()) {
      account::AppMessages::showMsg(
          platform::Strings::get(lost ? "LiveViewLanguage54" : "LiveViewLanguage55"));
    }
  });
}

LiveRoomViewController::~LiveRoomViewController() {
  // The loops and the playback frames draw in this screen's view: they end while it is whole.
  endLoops();
  cancelTimers();
  bannerWait_.cancel();
  // The views that come and go are not always in the tree.
  for (QWidget* view : std::initializer_list<QWidget*>{snapshotView_, indicatorBox_,
                                                       recordLampView_, historyPlaybackView_}) {
    // A view with a parent is deleted by that parent; one without would leak. Null entries are
    // views that were not made.
    if (view && !view->parentWidget()) delete view;
  }
}

// Needs a shared_ptr that already owns the screen: shared_from_this throws otherwise, so this
// cannot be called from the constructor.
std::weak_ptr<LiveRoomViewController> LiveRoomViewController::weakSelf() {
  return std::static_pointer_cast<LiveRoomViewController>(shared_from_this());
}

QSize LiveRoomViewController::screenSize() { return ui::Screen::size(); }

// MARK: the device

void LiveRoomViewController::setDevModel(const devices::DeviceModelPtr& model) {
  LivingRoomBaseVC::setDevModel(model);
  // No record, or a device text that is not a number, gives type 0. The height is only stored
  // here; addSubViews and willAppearUIHandle put it into the layout.
  const int type = model ? model->device.toInt() : 0;
  defaultVideoHeight_ = LiveScreenGeometry::defaultVideoHeight(type, screenSize().width());
}

// MARK: views

LiveTopView* LiveRoomViewController::topView() {
  // Made without a parent on first use, as are the video, function and bottom views; addSubViews
  // puts them into the tree.
  if (!topView_) topView_ = new LiveTopView;
  return topView_;
}

LiveVideoView* LiveRoomViewController::videoView() {
  if (!videoView_) videoView_ = new LiveVideoView;
  return videoView_;
}

LiveFuncView* LiveRoomViewController::functionView() {
  if (!functionView_) functionView_ = new LiveFuncView;
  return functionView_;
}

LiveBottomView* LiveRoomViewController::bottomView() {
  if (!bottomView_) bottomView_ = new LiveBottomView;
  return bottomView_;
}

LivePlayBtnView* LiveRoomViewController::playBtnView() {
  if (!playBtnView_) playBtnView_ = std::make_unique<LivePlayBtnView>();
  return playBtnView_.get();
}

ui::ImageView* LiveRoomViewController::snapshotView() {
  if (!snapshotView_) {
    snapshotView_ = new SnapshotFlashView;
    snapshotView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  }
  return snapshotView_;
}

// Returns the spinner, though the box around it is what layoutViews places over the video. Whether
// the spinner is animating also tells pictureDrawn that the first picture is still awaited.
ui::ActivityIndicatorView* LiveRoomViewController::indicatorView() {
  if (!indicatorView_) {
    // The spinner over a dark blur that covers the video area.
    indicatorBox_ = new QWidget;
    addBlurEffectView(indicatorBox_);
    indicatorView_ = new ui::ActivityIndicatorView(
        ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, indicatorBox_);
    indicatorView_->setHidesWhenStopped(false);
  }
  return indicatorView_;
}

RecordIndicationLampView* LiveRoomViewController::recordLampView() {
  if (!recordLampView_) recordLampView_ = RecordIndicationLampView::initView();
  return recordLampView_;
}

ResolutionOptionsView* LiveRoomViewController::resolutionView() {
  if (!resolutionView_) {
    resolutionView_ = ResolutionOptionsView::initView();
    // Stays hidden until receivedResolutionValue gets a 1 or a 2.
    resolutionView_->hidden();
    const QString high = platform::Strings::get("LiveViewLanguage31");
    const QString standard = platform::Strings::get("LiveViewLanguage32");
    resolutionView_->setupUI({high, standard}, [this, high, standard](const QString& choice) {
      // High sends 2 and standard 1, the same codes that receivedResolutionValue reads back. The
      // options view gets true when the send returned 0.
      const uint8_t value = choice == high ? 2 : choice == standard ? 1 : 0;
      return sendSetResolutionInstruction(value) == 0;
    });
  }
  return resolutionView_;
}

VideoPlayBackManagerView* LiveRoomViewController::historyPlaybackView() {
  if (!historyPlaybackView_) {
    historyPlaybackView_ = new VideoPlayBackManagerView(this, playbackCalendar_);
    historyPlaybackView_->setAnimationTime(0.3);
    // lock() gives null where shared_from_this would throw. The delegate is set only while the
    // view is being made, so a first call before a shared_ptr owns the screen would leave the view
    // without one.
    if (auto screen = std::static_pointer_cast<LiveRoomViewController>(weak_from_this().lock())) {
      historyPlaybackView_->setDelegate(
          std::static_pointer_cast<VideoPlayBackManagerViewDelegate>(screen));
    }
  }
  return historyPlaybackView_;
}

// MARK: building

void LiveRoomViewController::setupUI() {
  QPalette palette = view()->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view()->setPalette(palette);
  view()->setAutoFillBackground(true);
  addSubViews();
}

void LiveRoomViewController::addSubViews() {
  const QSize screen = screenSize();
  // Both sides are cut to whole pixels, as is the picture view's geometry below, so the two agree:
  // a height of 210.9 becomes 210 in each.
  videoLayoutSize_ = QSizeF(int(screen.width()), int(defaultVideoHeight_));
  topView()->setParent(this);
  videoView()->setParent(this);
  playEaglView()->setGeometry(0, 0, screen.width(), int(defaultVideoHeight_));
  videoView()->addSubview(playEaglView());
  bottomView()->setParent(this);
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  bottomView()->setupUI([weak] {
    if (auto screen = weak.lock()) screen->clickBottomView();
  });
  bottomView()->refresh(devModel());
  functionView()->setParent(this);
  functionView()->setupUI([weak](ui::Button* button) {
    if (auto screen = weak.lock()) screen->clickFunctionView(button);
  });
  functionView()->refreshUI(devModel());
  // Made now although it is not shown yet, because layoutViews places it without a null check.
  historyPlaybackView();
  resolutionView()->setParent(videoView());
  videoView()->addBrightnessViewFor(this);
  for (QWidget* view :
       std::initializer_list<QWidget*>{topView(), videoView(), bottomView(), functionView()}) {
    // Qt leaves a widget hidden after setParent, so each view has to be shown explicitly.
    view->show();
  }
  layoutViews();
}

// The constraints of the phone's layout, applied to the current size.
void LiveRoomViewController::layoutViews() {
  // A resize can come before addSubViews has made the views; there is nothing to place then.
  if (!topView_) return;
  const QRect root = rect();
  topView_->setGeometry(0, 0, root.width(), kTopViewHeight);
  QRect video;
  if (videoFullScreen_) {
    video = root;
  } else {
    const int w = int(videoLayoutSize_.width());
    const int h = qRound(videoLayoutSize_.height());
    video = QRect((root.width() - w) / 2, kTopViewHeight, w, h);
  }
  videoView_->setGeometry(video);
  // A hidden bottom view gives up its height to the function view. isHidden reads the view's own
  // flag, so this also works before the screen itself is visible.
  const int bottomHeight = bottomView_->isHidden() ? 0 : bottomView_->heightConstraint();
  bottomView_->setGeometry(0, root.height() - bottomHeight, root.width(), bottomHeight);
  // In a 375 by 667 root with a 210 high video and a 60 high bottom view, the video ends at row
  // 239, and this view starts at 240 and is 367 high. With the video in full screen the difference
  // is not positive and the height becomes 0.
  functionView_->setGeometry(0, video.bottom() + 1, root.width(),
                             std::max(0, root.height() - bottomHeight - video.bottom() - 1));
  // Reaches down over the bottom view's band as well: 427 high in the same example.
  historyPlaybackView_->setGeometry(0, video.bottom() + 1, root.width(),
                                    std::max(0, root.height() - video.bottom() - 1));
  if (resolutionView_) {
    // The options are a child of the video view, so these are the video's own coordinates and put
    // them in its lower right corner.
    resolutionView_->move(video.width() - resolutionView_->width(),
                          video.height() - resolutionView_->height());
  }
  if (indicatorBox_ && indicatorBox_->parentWidget() == this) {
    indicatorBox_->setGeometry(video);
    const QSize spinner = indicatorView_->sizeHint();
    // Centred in the box's coordinates, since the spinner is the box's child; the box itself is
    // placed in the screen's.
    indicatorView_->setGeometry(QRect(
        QPoint((video.width() - spinner.width()) / 2, (video.height() - spinner.height()) / 2),
        spinner));
  }
  if (recordLampView_ && recordLampView_->parentWidget() == this) {
    // Leaves 20 pixels to the video's right and top edges. With a 375 wide video at x 0 and a 40
    // wide lamp, x is 374 + 1 - 20 - 40 = 315.
    recordLampView_->move(video.right() + 1 - 20 - recordLampView_->width(), video.top() + 20);
    recordLampView_->raise();
  }
}

void LiveRoomViewController::resizeEvent(QResizeEvent* event) {
  LivingRoomBaseVC::resizeEvent(event);
  layoutViews();
}

void LiveRoomViewController::setVideoTouchable(bool touchable) {
  // The attribute also shuts out the video view's children, so the resolution options cannot be
  // tapped meanwhile. The play overlay lies in the video view's parent and is not affected.
  videoView()->setAttribute(Qt::WA_TransparentForMouseEvents, !touchable);
}

bool LiveRoomViewController::isVideoTouchable() const {
  return videoView_ && !videoView_->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// MARK: appearing and disappearing

void LiveRoomViewController::viewWillAppear(bool animated) {
  LivingRoomBaseVC::viewWillAppear(animated);
  addNotiObserver();
  showIndicatorView(true);
  willAppearUIHandle();
  videoView()->recordInitValue();
}

void LiveRoomViewController::willAppearUIHandle() {
  // The new epoch comes first, so pictures and resolution replies that carry the earlier one are
  // dropped from here on.
  session().loops().newPictureEpoch();
  // While this is false, updateOncePerSecond neither offers a reconnect nor calls updateOtherView.
  isUpdateFrameOnce_ = false;
  resolutionWanted_ = false;
  // The controls stay locked until a picture arrives: pictureDrawn opens the function and bottom
  // views at once and the video a second later.
  setVideoTouchable(false);
  functionView()->setUserInteractionEnabled(false);
  bottomView()->setUserInteractionEnabled(false);
  videoLayoutSize_.setHeight(int(defaultVideoHeight_));
  layoutViews();
  playEaglView()->setGeometry(0, 0, screenSize().width(), int(defaultVideoHeight_));
  playEaglView()->layoutSubviews();
}

void LiveRoomViewController::viewWillDisappear(bool animated) {
  willDisappearUIHandle();
  videoView()->reset();
  hiddenTopAlertView();
  LivingRoomBaseVC::viewWillDisappear(animated);
}

void LiveRoomViewController::willDisappearUIHandle() {
  // Nothing started for the screen that goes may turn the screens behind it.
  cancelTimers();
  endRotation();
  // A turn still marked as under way would hold back the next banner for up to a second.
  isWillChangeOrientation_ = false;
  playBtnView()->hidden();
  if (isRecordLampShown()) recordFunction(nullptr);
  showIndicatorView(false);
  recoverVideoFunctionView();
  recoverTopView();
  if (historyPlaybackView()->isShowing()) historyPlaybackView()->hide();
  if (!resolutionView()->isHidden()) resolutionView()->hidden();
}

void LiveRoomViewController::cancelTimers() {
  rotationAfterPicture_.cancel();
  rotationAfterFit_.cancel();
}

void LiveRoomViewController::addNotiObserver() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  center.addObserver(this, ui::DeviceOrientation::kWillChangeStatusBarOrientationNotification,
                     [weak](const platform::Notification&) {
                       if (auto screen = weak.lock()) screen->statusBarOrientatianWillChange();
                     });
  center.addObserver(this, ui::DeviceOrientation::kDidChangeStatusBarOrientationNotification,
                     [weak](const platform::Notification&) {
                       if (auto screen = weak.lock()) screen->statusBarOrientatianDidChange();
                     });
  center.addObserver(this, platform::Application::kWillResignActiveNotification,
                     [weak](const platform::Notification&) {
                       if (auto screen = weak.lock()) screen->didEnterBackground();
                     });
}

// Called by the resign-active observer, so losing the active state is enough to leave the screen,
// in the same way as the back button.
void LiveRoomViewController::didEnterBackground() { clickBaseBackButton(nullptr); }

// MARK: the base's hooks

void LiveRoomViewController::didConnectToSever() {
  LivingRoomBaseVC::didConnectToSever();
  if (session().leaving()) return;
  // Marked as sent before sending, so the next tick of updateOncePerSecond does not ask again.
  topView()->setIsSendBatteryInstruction(true);
  sendBatteryInstruction();
  // Repeats a query that could not be sent when the first picture came. A result of 0 clears the
  // wish; any other keeps it for the next connection.
  if (resolutionWanted_) resolutionWanted_ = sendGetResolutionInstruction() != 0;
}

void LiveRoomViewController::receivedBatteryValue(std::span<const uint8_t> payload) {
  if (session().leaving()) return;
  topView()->refreshElectricQuantity(payload);
}

void LiveRoomViewController::receivedUnlockResponse(bool unlocked) {
  // Captures no screen, so the message appears even if the screen is gone by then.
  platform::MainQueue::async([unlocked] {
    account::AppMessages::showMsg(
        platform::Strings::get(unlocked ? "LiveViewLanguage7" : "LiveViewLanguage8"));
  });
}

void LiveRoomViewController::receivedResolutionValue(std::span<const uint8_t> payload) {
  // An empty payload becomes -1, which hides the options like every value other than 1 and 2.
  const int value = payload.empty() ? -1 : payload[0];
  DLOG("resolution %d", value);
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  // A reply of the device this screen showed before a switch is not this device's.
  const uint64_t generation = session().loops().pictureEpoch();
  platform::MainQueue::async([weak, value, generation] {
    auto screen = weak.lock();
    // The epoch is compared on the main queue, where a switch may have come in between: a reply
    // received in epoch 7 is dropped if the screen is in epoch 8 by now.
    if (!screen || generation != screen->session().loops().pictureEpoch()) return;
    auto* view = screen->resolutionView();
    if (value != 1 && value != 2) {
      view->hidden();
      return;
    }
    view->show();
    view->titleButton()->setTitle(
        platform::Strings::get(value == 2 ? "LiveViewLanguage31" : "LiveViewLanguage32"));
  });
}

void LiveRoomViewController::canRenderLivePicture(QSize picture, uint64_t epoch) {
  pictureDrawn(epoch, picture);
}

// Takes drawn pictures but does the first-picture work only while the spinner is animating. A
// picture of another epoch, or one drawn while the session is leaving, changes nothing, not even
// the stored size.
void LiveRoomViewController::pictureDrawn(uint64_t generation, QSize picture) {
  if (generation != session().loops().pictureEpoch() || session().leaving()) return;
  pictureSize_ = picture;
  if (indicatorView()->isAnimating()) {
    showIndicatorView(false);
    playBtnView()->hidden();
    functionView()->setUserInteractionEnabled(true);
    bottomView()->setUserInteractionEnabled(true);
    // Right after a switch to another device its relay session may still be on its way.
    resolutionWanted_ = sendGetResolutionInstruction() != 0;
    // Fits the frame to the picture once after each willAppearUIHandle, and only for an upright
    // live picture. In playback or landscape the flag stays false.
    if (!isUpdateFrameOnce_ && !isPlayback() && !isLandscape_) {
      isUpdateFrameOnce_ = true;
      updateVideoFrame();
    }
    std::weak_ptr<LiveRoomViewController> weak = weakSelf();
    // A repeated first picture, as after a reconnect, starts the one-second delay afresh. When it
    // ends, rotation and touches on the video are opened together, unless willDisappearUIHandle
    // cancelled it.
    rotationAfterPicture_.cancel();
    rotationAfterPicture_ = platform::MainQueue::after(kRotationDelayMs, [weak] {
      if (auto screen = weak.lock()) {
        screen->beginRotation();
        screen->setVideoTouchable(true);
      }
    });
  }
  // Also covers pictures that come while no spinner is animating, for example after
  // showReconnectPlayBtnView has locked both views.
  if (!functionView()->isUserInteractionEnabled()) functionView()->setUserInteractionEnabled(true);
  if (!bottomView()->isUserInteractionEnabled()) bottomView()->setUserInteractionEnabled(true);
}

void LiveRoomViewController::updateOncePerSecond() {
  // The session reports the last second's speed and a change of the link at its tick.
  LivingRoomBaseVC::updateOncePerSecond();
  // A link type of 0 or more counts as a link and removes the overlay. Without one, the overlay
  // appears only if a live picture was already fitted, so a first connection still being made is
  // not shown as lost.
  if (session().p2pLinkType() >= 0) {
    playBtnView()->hidden();
  } else if (!isPlayback() && !isReconnect() && isUpdateFrameOnce_) {
    showReconnectPlayBtnView(platform::Strings::get("LiveViewLanguage16"), std::nullopt, false);
  }
  if (!isPlayback() && !isLandscape_ && isUpdateFrameOnce_) updateOtherView();
  if (isReconnect()) return;
  // Clearing the flag is how a new battery reading is asked for: the next tick outside a reconnect
  // sends it and sets the flag again.
  if (!topView()->isSendBatteryInstruction()) {
    topView()->setIsSendBatteryInstruction(true);
    sendBatteryInstruction();
  }
}

// Can be called again while the overlay is up, as updateOncePerSecond does on each tick without a
// link; that only replaces the texts and the callback. getTokenError picks what a tap does:
// loadData after a token failure, otherwise reconnectFormLoadData.
void LiveRoomViewController::showReconnectPlayBtnView(const QString& title,
                                                      const std::optional<QString>& message,
                                                      bool getTokenError) {
  if (isPlayback()) return;
  functionView()->setUserInteractionEnabled(false);
  bottomView()->setUserInteractionEnabled(false);
  setVideoTouchable(true);
  // The screen owns the overlay and the overlay keeps this callback, so a strong pointer here
  // would be a cycle that keeps the screen alive.
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  playBtnView()->show(title, message.value_or(QString()), videoView(), [weak, getTokenError] {
    auto screen = weak.lock();
    if (!screen) return;
    screen->setVideoTouchable(false);
    if (getTokenError) {
      screen->loadData();
    } else {
      screen->reconnectFormLoadData();
    }
  });
  layoutViews();
}

void LiveRoomViewController::clickBottomView() {
  if (isRecordLampShown()) recordFunction(nullptr);
  historyPlaybackView()->show();
}

// MARK: switching to a calling device

void LiveRoomViewController::answerNewIncoming(const devices::DeviceModelPtr& model) {
  DLOG("answerNewIncoming %s", model ? qUtf8Printable(model->uuid) : "(none)");
  if (!model) return;
  // The order matters. The views are reset and a new epoch begins before the hang-up, so late
  // pictures of the old device are dropped; the hang-up comes before setDevModel, while the screen
  // still holds the old device's record.
  willDisappearUIHandle();
  willAppearUIHandle();
  hangUp();
  setDevModel(model);
  reloadForNewDevice();
}

// MARK: the doorbell banner

void LiveRoomViewController::showTopAlertView(const QString& title, const QString& detail) {
  // Drops a banner still waiting, so only the newest is shown, with a full wait of its own.
  bannerWait_.cancel();
  bannerWaitedMs_ = 0;
  presentTopAlert(title, detail);
}

// Waits on the main queue while the interface turns, at most a second, never holding main.
void LiveRoomViewController::presentTopAlert(const QString& title, const QString& detail) {
  constexpr int kStepMs = 200;
  constexpr int kLongestWaitMs = 1000;
  // The time waited is kept in a member between tries. Five waits of 200 bring it to 1000, and the
  // sixth try presents the banner even in the middle of a turn.
  if (isWillChangeOrientation_ && bannerWaitedMs_ < kLongestWaitMs) {
    bannerWaitedMs_ += kStepMs;
    std::weak_ptr<LiveRoomViewController> weak = weakSelf();
    bannerWait_ = platform::MainQueue::after(kStepMs, [weak, title, detail] {
      if (auto screen = weak.lock()) screen->presentTopAlert(title, detail);
    });
    return;
  }
  std::weak_ptr<LiveRoomViewController> weak = weakSelf();
  TopAlertPresenter::instance()->showTopAlertView(title, detail, [weak] {
    auto screen = weak.lock();
    // A banner that outlived the live view leaves nothing.
    if (!screen || screen->appearance() == Appearance::Disappeared ||
        screen->appearance() == Appearance::Disappearing) {
      return;
    }
    // Set before going back, so that LiveRoomEntry::takeClickPushNoti can find it once the list
    // takes over.
    screen->setIsClickPushNoti(true);
    screen->clickBaseBackButton(nullptr);
  });
}

void LiveRoomViewController::hiddenTopAlertView() {
  TopAlertPresenter::instance()->hiddenTopAlertView(false);
}

bool LiveRoomViewController::keyboardBack() {
  // Reads the member instead of the getter, so a back press does not create the playback view.
  // True means the press was spent on closing that view, false that there was nothing to close.
  if (!historyPlaybackView_ || !historyPlaybackView_->isShowing()) return false;
  historyPlaybackView_->hide();
  return true;
}

}  // namespace live

/*
 * Ties a live session to the life of a screen. The constructor creates the session and wires its
 * signals to virtual hooks; appearing starts it together with a one-second tick, and disappearing
 * ends both. Pictures take another path: the session draws through a sink into the picture view,
 * so that view has to exist before the session starts and remain until its loops have ended.
 * Leaving by the back button also ends a system call the screen was opened for.
 */
#include "live/living_room_base_vc.h"

#include "live/device_access_token_request.h"
#include "live/system_call_ender.h"
#include "media/view/eagl_view.h"
#include "platform/application.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/run_loop_timer.h"

namespace live {

// session_ is declared after pictureSink_, so the sink is already constructed when the session
// receives it and outlasts this screen's hold on the session.
LivingRoomBaseVC::LivingRoomBaseVC(std::shared_ptr<LiveEngines> engines)
    : session_(LiveSession::create(std::move(engines), *this, pictureSink_)) {
  takeSessionSignals();
}

LivingRoomBaseVC::~LivingRoomBaseVC() {
  // The loops end while the sink and the view pointer are still whole; once this body returns, the
  // members they draw through are destroyed.
  endLoops();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Each connection has this screen as its context, so Qt drops it when the screen is destroyed. The
// lambdas call the hooks virtually when a signal arrives, so a derived screen's replacements are
// reached although the connecting is done in the base constructor.
void LivingRoomBaseVC::takeSessionSignals() {
  LiveSession* session = session_.get();
  connect(session, &LiveSession::relayRegistered, this, [this] { didConnectToSever(); });
  connect(session, &LiveSession::p2pConnecting, this, [this] { willConnectP2P(); });
  connect(session, &LiveSession::p2pConnected, this, [this] { didConnectToP2P(); });
  // Sent from the display loop: queued to main.
  connect(session, &LiveSession::pictureShown, this,
          [this](QSize picture, quint64 epoch) { canRenderLivePicture(picture, epoch); });
  connect(session, &LiveSession::reconnecting, this, [this] { showIndicatorView(true); });
  connect(session, &LiveSession::failed, this,
          [this](const QString& title, const std::optional<QString>& message, bool tokenError) {
            showReconnectPlayBtnView(title, message, tokenError);
          });
  // The span points into the signal's byte array without copying. It is valid during the hook
  // call, and a hook that keeps the bytes must copy them.
  auto bytes = [](const QByteArray& payload) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.constData()),
                                    size_t(payload.size()));
  };
  connect(session, &LiveSession::batteryReply, this,
          [this, bytes](const QByteArray& payload) { receivedBatteryValue(bytes(payload)); });
  connect(session, &LiveSession::unlockReply, this,
          [this](bool unlocked) { receivedUnlockResponse(unlocked); });
  connect(session, &LiveSession::resolutionReply, this,
          [this, bytes](const QByteArray& payload) { receivedResolutionValue(bytes(payload)); });
  connect(session, &LiveSession::playbackListReply, this,
          [this, bytes](const QByteArray& payload) { receivedPlaybackVideoList(bytes(payload)); });
  connect(session, &LiveSession::playbackStartReply, this,
          [this](int len) { recivedGetPlaybackVideoDataResponse(len); });
  connect(session, &LiveSession::playbackStopReply, this, [this, bytes](const QByteArray& payload) {
    recivedStopPlaybackVideoDataResponse(bytes(payload));
  });
}

// MARK: the screen

void LivingRoomBaseVC::setDevModel(const devices::DeviceModelPtr& model) {
  devModel_ = model;
  // The call flag is copied out of the record so that hangUp can clear it here and leave the
  // record as it was.
  isCall_ = model && model->isCall;
  uuid_ = model ? model->callKitUUID : QUuid();
  // A null name or a null model gives the default title; a name that is empty but not null is
  // shown as it is.
  setTitle(model && !model->name.isNull() ? model->name
                                          : platform::Strings::get("LiveViewLanguage1"));
}

void LivingRoomBaseVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setupUI();
}

void LivingRoomBaseVC::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  platform::Application::shared().setIdleTimerDisabled(true);
  platform::Application::shared().setIsLive(true);
  // Undoes the disabling in clickBaseBackButton, in case the same screen is shown again.
  if (backButton()) backButton()->setEnabled(true);
  isClickPushNoti_ = false;
  // Made here, on main, before the display loop reaches for its picture buffer.
  playEaglView();
  session_->start();
  addTimer();
}

void LivingRoomBaseVC::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  platform::Application::shared().setIdleTimerDisabled(false);
  // The timer goes before the session stops, so a stopped session gets no tick from it.
  removeTimer();
  session_->stop();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  platform::Application::shared().setIsLive(false);
}

void LivingRoomBaseVC::clickBaseBackButton(QObject* sender) {
  // Disabled at once, so a second tap cannot pop another screen while this one is still leaving.
  if (auto* button = qobject_cast<QWidget*>(sender)) button->setEnabled(false);
  session_->leave();
  backToLastViewController();
}

void LivingRoomBaseVC::backToLastViewController() {
  // The call is ended before the pop, which may release this screen.
  hangUp();
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void LivingRoomBaseVC::callbackDismiss() {
  onMainQueue<LivingRoomBaseVC>(
      [](LivingRoomBaseVC& screen) { screen.backToLastViewController(); });
}

void LivingRoomBaseVC::hangUp() {
  if (!isCall_) return;
  // Cleared before the call is ended, so repeated calls end it at most once. With a null id there
  // is nothing to end and just the flag changes.
  isCall_ = false;
  if (!uuid_.isNull()) SystemCallEnder::instance()->endCallWithoutReason(uuid_);
}

// MARK: the device the session shows

QString LivingRoomBaseVC::deviceUid() const { return devModel_ ? devModel_->uuid : QString(); }

QString LivingRoomBaseVC::deviceAccessToken() const {
  return devModel_ ? devModel_->deviceAccessToken : QString();
}

// Goes through the virtual getDeviceAccessToken, so a derived screen's version also serves the
// session's own requests.
void LivingRoomBaseVC::requestDeviceAccessToken(TokenCompletion completion) {
  getDeviceAccessToken(devModel_, std::move(completion));
}

void LivingRoomBaseVC::getDeviceAccessToken(const devices::DeviceModelPtr& model,
                                            TokenCompletion completion) {
  // The request gets the session as a weak pointer, so handing it over does not extend the
  // session's life.
  live::getDeviceAccessToken(model, std::weak_ptr<LiveSession>(session_), std::move(completion));
}

// MARK: G. the tick

void LivingRoomBaseVC::addTimer() {
  if (timer_) return;
  timer_ = new ui::RunLoopTimer(
      1000, true, ui::RunLoopTimer::Mode::Common, [this] { updateOncePerSecond(); }, this);
  timer_->start();
}

void LivingRoomBaseVC::removeTimer() {
  if (!timer_) return;
  timer_->invalidate();
  // Invalidated at once but deleted later, so this may be called from within the timer's own tick.
  // The null pointer below lets addTimer make a new one.
  timer_->deleteLater();
  timer_ = nullptr;
}

void LivingRoomBaseVC::updateOncePerSecond() { session_->updateOncePerSecond(); }

// MARK: the picture

media::EAGLView* LivingRoomBaseVC::playEaglView() {
  if (!playEaglView_) {
    playEaglView_ = new media::EAGLView(this);
    QPalette palette = playEaglView_->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    playEaglView_->setPalette(palette);
    // A child widget fills itself with its palette's window colour when this is on; without it the
    // gray would not show.
    playEaglView_->setAutoFillBackground(true);
    playEaglView_->setAllowSetScreen(true);
  }
  return playEaglView_;
}

void LivingRoomBaseVC::setupUI() {
  playEaglView()->setGeometry(view()->rect());
  playEaglView()->show();
}

// The view is made on main before the display loop starts and outlives the session's loops.
std::shared_ptr<media::YuvPictureBuffer> LivingRoomBaseVC::ViewPictureSink::getBuffer() {
  // Reads the member instead of calling playEaglView(): the display loop comes through here, and a
  // widget may be created on the main thread only. With no view there is no buffer.
  return screen_.playEaglView_ ? screen_.playEaglView_->getBuffer() : nullptr;
}

void LivingRoomBaseVC::ViewPictureSink::showYUV(int width, int height) {
  if (screen_.playEaglView_) screen_.playEaglView_->showYUV(width, height);
}

// Unlike the two methods above, this can create the view, so it belongs on the main thread.
void LivingRoomBaseVC::ViewPictureSink::drawCleanView() { screen_.playEaglView()->drawCleanView(); }

}  // namespace live

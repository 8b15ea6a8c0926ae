/*
 * Keeps one pending in-app call in callDic_ and rings it as a call view or, in the background, as
 * a local notification. Each new push settles the call before it, stores its own payload and
 * restarts the countdown. Answering, declining and the time-out all clear callDic_, and each
 * returns early when it is already empty, so a late click or tick has no effect. Everything here
 * shares that one payload and one notification handle without locking, so it must stay on the main
 * thread.
 */
#include "shell/call_manager.h"

#include <QDateTime>
#include <QUrl>

#include "live/call_view.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "shell/late_click_shield.h"
#include "shell/push_payload.h"
#include "ui_foundation/gcd_timer.h"

namespace shell {
namespace {

// Two calls are the same only when both carry the same "guid".
bool sameCall(const QVariantMap& a, const QVariantMap& b) {
  // Two pushes without a "guid" count as different calls, so the second replaces the first.
  const QString guid = PushPayload(a).guid();
  return !guid.isEmpty() && guid == PushPayload(b).guid();
}

// The snapshot's address, when it is one the image loader may fetch.
QString snapshotUrl(const QVariantMap& payload) {
  const QString other = PushPayload(payload).other();
  const QString scheme = QUrl(other).scheme();
  return scheme == "http" || scheme == "https" ? other : QString();
}

}  // namespace

std::shared_ptr<CallManager>& CallManager::installed() {
  static std::shared_ptr<CallManager> manager;
  return manager;
}

std::shared_ptr<CallManager> CallManager::instance() {
  if (!installed()) installed() = create(platform::UserNotifications::shared());
  return installed();
}

void CallManager::setInstance(std::shared_ptr<CallManager> manager) {
  installed() = std::move(manager);
}

std::shared_ptr<CallManager> CallManager::create(
    std::shared_ptr<platform::UserNotifications> notifications, InBackground inBackground,
    Now now) {
  if (!now) now = [] { return QDateTime::currentSecsSinceEpoch(); };
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<CallManager>(
      new CallManager(std::move(notifications), std::move(inBackground), std::move(now)));
}

CallManager::CallManager(std::shared_ptr<platform::UserNotifications> notifications,
                         InBackground inBackground, Now now)
    : notifications_(std::move(notifications)),
      inBackground_(std::move(inBackground)),
      now_(std::move(now)) {}

CallManager::~CallManager() { GCDTimer::cancleCountdownTimer({}, this); }

bool CallManager::inBackground() const {
  // Asked afresh at each use, because the app can change state between the ring and its time-out.
  return inBackground_ ? inBackground_()
                       : platform::Application::shared().applicationState() ==
                             platform::Application::State::Background;
}

void CallManager::handleIncomingCall(const QVariantMap& payload) {
  // A repeat of the pending call skips the inner branch: it rings again with a full countdown and
  // no end signal. A different call ends the old one while callDic_ still holds it; in the
  // background that only withdraws the notification.
  if (callDic_) {
    if (!sameCall(payload, *callDic_)) {
      if (inBackground()) {
        cancleCallLocalNoification();
      } else {
        clickEndCallButton();
      }
    }
    cancleTimeoutSetting();
  }
  callDic_ = payload;
  if (inBackground()) {
    showLocalNotification(payload);
  } else {
    showDoorBellCallView(true, payload);
  }
  startTimeoutSetting();
}

void CallManager::handleIncomingCallDuringLive(const QVariantMap& payload) {
  emit incomingPushWhenInLive(payload);
}

void CallManager::clickAnswerButton() {
  // The view is only up while a call is pending; an answer without one has nothing to open.
  if (!callDic_) return;
  cancleTimeoutSetting();
  hiddenDoorBellCallView();
  // Copied before the reset, which destroys the stored payload. The call is no longer pending when
  // the signal goes out, so a slot may start another one.
  const QVariantMap answered = *callDic_;
  callDic_.reset();
  emit incomingAnswerCustom(answered);
}

void CallManager::clickEndCallButton() {
  if (!callDic_) return;
  cancleTimeoutSetting();
  hiddenDoorBellCallView();
  callDic_.reset();
  emit incomingUnanswerCustom();
}

void CallManager::showDoorBellCallView(bool, const QVariantMap& userInfo) {
  // The view's callbacks hold the manager weakly, so an open view does not keep it alive.
  std::weak_ptr<CallManager> weak = weak_from_this();
  live::CallView::show(
      snapshotUrl(userInfo), PushPayload(userInfo).apsName(),
      [weak] {
        if (auto self = weak.lock()) self->clickEndCallButton();
      },
      [weak] {
        if (auto self = weak.lock()) self->clickAnswerButton();
      });
}

void CallManager::hiddenDoorBellCallView() { live::CallView::hidden(); }

void CallManager::showLocalNotification(const QVariantMap& payload) {
  // A call rung again replaces its notification rather than leaving the old one up.
  cancleCallLocalNoification();
  // The handle is kept so that a repeat, a replacement or a background time-out can withdraw this
  // notification.
  callLocalNoit_ = notifications_->presentLocalNotificationNow(
      {PushPayload(payload).apsName(), "call Comming", "ring.caf",
       CallLocalNotificationInfo::make(CallLocalNotificationInfo::kCall, now_())});
}

void CallManager::showTimeoutLocalNoification(const QVariantMap& payload) {
  // The notice's own handle is not stored, so a later call leaves the notice standing.
  callLocalNoit_ = 0;
  notifications_->presentLocalNotificationNow(
      {PushPayload(payload).apsName(),
       "cancelCall",
       {},
       CallLocalNotificationInfo::make(CallLocalNotificationInfo::kCancelCall, now_())});
}

void CallManager::cancleCallLocalNoification() {
  // A handle of 0 means that no notification is kept, which makes a second call harmless.
  if (callLocalNoit_) notifications_->cancelLocalNotification(callLocalNoit_);
  callLocalNoit_ = 0;
}

void CallManager::startTimeoutSetting() {
  // The manager's own countdown: other screens' countdowns run on beside it.
  GCDTimer::startCountdown(
      kRingTicks,
      [weak = weak_from_this()](int remaining) {
        DLOG("call rings, %d left", remaining);
        if (remaining > 0) return;
        if (auto self = weak.lock()) self->dealTimeout();
      },
      this);
}

void CallManager::cancleTimeoutSetting() {
  // The ringing notification stays kept, so that a call rung again withdraws it.
  GCDTimer::cancleCountdownTimer({}, this);
}

void CallManager::dealTimeout() {
  // setCallDic() can drop the call without stopping the countdown, so the last tick may find
  // nothing pending.
  if (!callDic_) return;
  hiddenDoorBellCallView();
  if (inBackground())
    cancleCallLocalNoification();
  else
    LateClickShield::coverKeyWindow();
  // Must come before the reset, since it reads the device's name from the stored payload.
  showTimeoutLocalNoification(*callDic_);
  callDic_.reset();
}

}  // namespace shell

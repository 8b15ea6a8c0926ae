/*
 * Decides whether a notification goes straight to the delegate or up as a banner, and leads the
 * user's answer back to whoever asked. Each banner has a record in `shown_` under its handle,
 * which the first click, action, cancel or close removes; a later event for that handle finds
 * nothing and is ignored. Drawing is left to the subclass through show(), showActions(),
 * withdraw() and showBadge(), and the fake one at the end keeps its banners in a list.
 */
#include "platform/user_notifications.h"

#include <algorithm>
#include <climits>

#include "platform/app_lifecycle.h"
#include "platform/dlog.h"
#include "platform/freedesktop_notifications.h"
#include "platform/notification_center.h"

namespace platform {
namespace {

// Hands out the slot itself, so that shared() can fill it on first use and setShared() can replace
// it. After setting null, the next shared() makes the default instance again.
std::shared_ptr<UserNotifications>& sharedInstance() {
  // The centre is made first, so that it outlives the instance, which observes it.
  NotificationCenter::defaultCenter();
  static std::shared_ptr<UserNotifications> instance;
  return instance;
}

// A field of the wrong type reads as absent.
QString text(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(key);
  // No conversion is tried: a number or a map under `alert` gives an empty string.
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

UserNotifications::~UserNotifications() {
  // The observers capture `this`, so they must not outlast the object.
  NotificationCenter::defaultCenter().removeObserver(this);
}

void UserNotifications::followAppLifecycle() {
  auto& center = NotificationCenter::defaultCenter();
  center.addObserver(this, AppLifecycle::kDidEnterBackgroundNotification,
                     [this](const Notification&) { inForeground_ = false; });
  center.addObserver(this, AppLifecycle::kWillEnterForegroundNotification,
                     [this](const Notification&) { inForeground_ = true; });
  // The notifications tell only of changes, so the current state is read once here; anything but
  // Background counts as foreground.
  inForeground_ = AppLifecycle::shared().applicationState() != AppLifecycle::State::Background;
}

UserNotifications::Handle UserNotifications::presentLocalNotificationNow(
    const LocalNotification& notification) {
  if (inForeground_) {
    delegate_.call(
        [&](UserNotificationsDelegate& d) { d.didReceiveLocalNotification(notification); });
    // Nothing was shown or recorded, so there is no banner to cancel later.
    return 0;
  }
  const Handle handle = nextHandle_++;
  // Recorded before show(), so that an answer finds its record however early it comes.
  shown_[handle] = Shown{false, notification, {}, {}};
  show(handle, notification.alertTitle, notification.alertBody, notification.soundName);
  return handle;
}

void UserNotifications::cancelLocalNotification(Handle handle) {
  // An unknown or already answered handle ends here, and withdraw() is not called for it.
  if (!shown_.erase(handle)) return;
  withdraw(handle);
}

// Shown in the foreground too, unlike the other kinds, since the answer comes through the buttons.
UserNotifications::Handle UserNotifications::presentActionNotification(
    const ActionNotification& notification, Acted acted) {
  const Handle handle = nextHandle_++;
  shown_[handle] = Shown{false, {}, {}, std::move(acted)};
  showActions(handle, notification);
  return handle;
}

void UserNotifications::showRemoteNotification(const QVariantMap& payload) {
  // In the foreground the whole push is passed over, its badge included.
  if (inForeground_) return;
  const QVariant apsValue = payload.value("aps");
  const QVariantMap aps =
      apsValue.typeId() == QMetaType::QVariantMap ? apsValue.toMap() : QVariantMap();
  // A push may carry the number alone, without a banner.
  if (const QVariant badge = aps.value("badge"); badge.typeId() == QMetaType::Double ||
                                                 badge.typeId() == QMetaType::Int ||
                                                 badge.typeId() == QMetaType::LongLong) {
    // Clamped while still a double, as converting one outside int's range is undefined: -3 becomes
    // 0 and 5000000000 becomes 2147483647.
    setApplicationIconBadgeNumber(int(std::clamp(badge.toDouble(), 0.0, double(INT_MAX))));
  }
  const QString title = text(aps, "name");
  QString body = text(aps, "alert");
  if (body.isEmpty()) body = text(aps, "message");
  if (title.isEmpty() && body.isEmpty()) return;
  const Handle handle = nextHandle_++;
  // The whole payload is kept, not just the shown text, because the delegate receives it on a
  // click.
  shown_[handle] = Shown{true, {}, payload, {}};
  show(handle, title, body, {});
}

void UserNotifications::setApplicationIconBadgeNumber(int number) {
  badge_ = std::max(number, 0);
  // Also when unchanged: the launcher may still show what an earlier run left.
  showBadge(badge_);
}

void UserNotifications::clicked(Handle handle) {
  const auto it = shown_.find(handle);
  if (it == shown_.end()) return;
  // Copied and erased before any callback runs: raising the window or calling the delegate may
  // present or cancel notifications, which would change the map under `it`.
  const Shown shown = it->second;
  shown_.erase(it);
  if (raiseWindow_) raiseWindow_();
  // A notification with buttons answers only through them.
  if (shown.acted) return;
  if (shown.remote) {
    delegate_.call(
        [&](UserNotificationsDelegate& d) { d.didOpenRemoteNotification(shown.payload); });
  } else {
    delegate_.call(
        [&](UserNotificationsDelegate& d) { d.didReceiveLocalNotification(shown.local); });
  }
}

bool UserNotifications::acted(Handle handle, const QString& action,
                              const QString& activationToken) {
  const auto it = shown_.find(handle);
  if (it == shown_.end() || !it->second.acted) return false;
  // The callback is moved out and its record erased before the call, so it can run only once and
  // may itself present a new notification. A second report of the same action returns false.
  const Acted act = std::move(it->second.acted);
  shown_.erase(it);
  act(action, activationToken);
  return true;
}

// Only the record goes; the banner has already closed, so there is nothing to withdraw.
void UserNotifications::closed(Handle handle) { shown_.erase(handle); }

std::shared_ptr<UserNotifications> UserNotifications::shared() {
  if (!sharedInstance()) sharedInstance() = std::make_shared<FreedesktopNotifications>();
  return sharedInstance();
}

void UserNotifications::setShared(std::shared_ptr<UserNotifications> notifications) {
  sharedInstance() = std::move(notifications);
}

void FakeUserNotifications::show(Handle handle, const QString& title, const QString& body,
                                 const QString& soundName) {
  banners_.push_back({handle, title, body, soundName, {}});
}

void FakeUserNotifications::showActions(Handle handle, const ActionNotification& notification) {
  banners_.push_back({handle, notification.title, notification.body, {}, notification.actions});
}

void FakeUserNotifications::choose(Handle handle, const QString& action,
                                   const QString& activationToken) {
  // The banner goes only if the action was accepted; for a handle without a callback the list
  // stays as it is.
  if (acted(handle, action, activationToken)) withdraw(handle);
}

void FakeUserNotifications::withdraw(Handle handle) {
  std::erase_if(banners_, [&](const Banner& b) { return b.handle == handle; });
}

}  // namespace platform

#include "platform/freedesktop_notifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/dlog.h"

namespace platform {
namespace {

constexpr const char* kAppName = "Porchlight";
// The app's only notification sound is the doorbell's ring; the desktop plays its own.
constexpr const char* kRingSound = "phone-incoming-call";

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus) : bus_(std::move(bus)) {
  if (!bus_.isConnected()) {
    DLOG("notifications: no session bus, shown in the app only");
    return;
  }
  bus_.connect(kService, kPath, kInterface, "ActionInvoked", this,
               SLOT(actionInvoked(uint, QString)));
  bus_.connect(kService, kPath, kInterface, "NotificationClosed", this,
               SLOT(notificationClosed(uint, uint)));
}

void FreedesktopNotifications::show(Handle handle, const QString& title, const QString& body,
                                    const QString& soundName) {
  if (!bus_.isConnected()) {
    DLOG("notifications: not shown, no session bus");
    closed(handle);
    return;
  }
  QVariantMap hints{{"desktop-entry", "porchlight"}};
  if (!soundName.isEmpty()) hints.insert("sound-name", kRingSound);
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  notify << QString(kAppName) << uint(0) << QString() << title << body
         << QStringList{kDefaultAction, QString()} << hints << int(-1);
  ids_[handle] = 0;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, handle](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            const auto it = ids_.find(handle);
            if (reply.isError()) {
              DLOG("notifications: not shown, %s", qUtf8Printable(reply.error().message()));
              if (it != ids_.end()) ids_.erase(it);
              closed(handle);
              return;
            }
            if (it == ids_.end()) {
              // Withdrawn before the service answered.
              close(reply.value());
              return;
            }
            it->second = reply.value();
          });
}

void FreedesktopNotifications::withdraw(Handle handle) {
  const auto it = ids_.find(handle);
  if (it == ids_.end()) return;
  const uint id = it->second;
  ids_.erase(it);
  if (id) close(id);
}

void FreedesktopNotifications::close(uint id) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
  message << id;
  bus_.asyncCall(message);
}

UserNotifications::Handle FreedesktopNotifications::handleFor(uint id) const {
  for (const auto& [handle, shownId] : ids_) {
    if (id && shownId == id) return handle;
  }
  return 0;
}

void FreedesktopNotifications::actionInvoked(uint id, const QString& action) {
  const Handle handle = handleFor(id);
  if (!handle || action != kDefaultAction) return;
  ids_.erase(handle);
  clicked(handle);
}

void FreedesktopNotifications::notificationClosed(uint id, uint /*reason*/) {
  const Handle handle = handleFor(id);
  if (!handle) return;
  ids_.erase(handle);
  closed(handle);
}

}  // namespace platform

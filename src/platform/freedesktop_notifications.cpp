/*
 * Sends notifications to the desktop's service over D-Bus and turns its signals into clicked(),
 * acted() and closed(). ids_ ties the app's handles to the service's ids: an entry starts at 0
 * when Notify is sent and takes the real id when the answer comes. It goes on a withdrawal, a
 * click, an accepted action, a close or a failure. Signals whose id has no entry cause no
 * callback.
 */
#include "platform/freedesktop_notifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <functional>
#include <optional>

#include "platform/dlog.h"

namespace platform {
namespace {

// Hears the service's answer to one Notify. Qt calls its slots in the order the answer and the
// service's signals came: a QDBusPendingCallWatcher made after its answer had come hears it only
// after signals that followed it, and a click in between was lost.
class NotifyAnswer : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(std::optional<uint> id, const QString& error)>;
  NotifyAnswer(Done done, QObject* parent) : QObject(parent), done_(std::move(done)) {}

 public slots:
  void shown(uint id) { finish(id, {}); }
  void failed(const QDBusError& error) { finish(std::nullopt, error.message()); }

 private:
  void finish(std::optional<uint> id, const QString& error) {
    // Deletion waits for the event loop, so done_ and its captures outlive the call below.
    deleteLater();
    done_(id, error);
  }

  Done done_;
};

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
  bus_.connect(kService, kPath, kInterface, "ActivationToken", this,
               SLOT(activationToken(uint, QString)));
}

void FreedesktopNotifications::show(Handle handle, const QString& title, const QString& body,
                                    const QString& soundName) {
  QVariantMap hints{{"desktop-entry", "porchlight"}};
  if (!soundName.isEmpty()) hints.insert("sound-name", kRingSound);
  notify(handle, title, body, {kDefaultAction, QString()}, hints, -1);
}

void FreedesktopNotifications::showActions(Handle handle, const ActionNotification& notification) {
  QStringList actions;
  // The service takes one flat list in which each key is followed by its label.
  for (const auto& [key, label] : notification.actions) actions << key << label;
  // Critical: it stays on screen until the app withdraws it.
  const QVariantMap hints{{"desktop-entry", "porchlight"},
                          {"urgency", QVariant::fromValue(uchar(2))},
                          {"category", "call.incoming"}};
  notify(handle, notification.title, notification.body, actions, hints, 0);
}

void FreedesktopNotifications::notify(Handle handle, const QString& title, const QString& body,
                                      const QStringList& actions, const QVariantMap& hints,
                                      int expireMs) {
  if (!bus_.isConnected()) {
    DLOG("notifications: not shown, no session bus");
    // Reported before show() or showActions() returns, so a caller must be ready for closed()
    // during its own call.
    closed(handle);
    return;
  }
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  notify << QString(kAppName) << uint(0) << QString() << title << body << actions << hints
         << expireMs;
  // 0 means sent but not yet answered. It must be stored before the call, since the answer looks
  // the handle up to tell a live notification from a withdrawn one.
  ids_[handle] = 0;
  auto* answer = new NotifyAnswer(
      [this, handle](std::optional<uint> id, const QString& error) {
        const auto it = ids_.find(handle);
        if (!id) {
          DLOG("notifications: not shown, %s", qUtf8Printable(error));
          if (it != ids_.end()) ids_.erase(it);
          closed(handle);
          return;
        }
        if (it == ids_.end()) {
          // Withdrawn before the service answered.
          close(*id);
          return;
        }
        it->second = *id;
      },
      this);
  if (!bus_.callWithCallback(notify, answer, SLOT(shown(uint)), SLOT(failed(QDBusError)))) {
    // The call could not be sent, so no answer will come; failing it by hand takes the same path,
    // which drops the entry and reports closed().
    answer->failed(bus_.lastError());
  }
}

void FreedesktopNotifications::withdraw(Handle handle) {
  const auto it = ids_.find(handle);
  if (it == ids_.end()) return;
  const uint id = it->second;
  ids_.erase(it);
  // With the id still 0 there is nothing to close yet; the missing entry makes the answer's
  // callback close it on arrival.
  if (id) close(id);
}

void FreedesktopNotifications::showBadge(int number) {
  if (!bus_.isConnected()) return;
  QDBusMessage update =
      QDBusMessage::createSignal(kLauncherEntryPath, kLauncherEntryInterface, "Update");
  // A count of 0 also hides the badge.
  update << QString(kLauncherEntryApp)
         << QVariantMap{{"count", qint64(number)}, {"count-visible", number > 0}};
  if (!bus_.send(update)) DLOG("badge %d not sent", number);
}

void FreedesktopNotifications::close(uint id) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
  message << id;
  bus_.asyncCall(message);
}

UserNotifications::Handle FreedesktopNotifications::handleFor(uint id) const {
  for (const auto& [handle, shownId] : ids_) {
    // The test on `id` keeps a signal carrying 0 from matching a notification that still awaits
    // its answer.
    if (id && shownId == id) return handle;
  }
  return 0;
}

void FreedesktopNotifications::actionInvoked(uint id, const QString& action) {
  // The token comes in a signal of its own before the action, so it is taken from tokens_ here and
  // used once.
  const QString token = tokens_.count(id) ? tokens_.at(id) : QString();
  tokens_.erase(id);
  const Handle handle = handleFor(id);
  if (!handle) return;
  if (action == kDefaultAction) {
    // Erased before clicked(), so the close that follows a click finds no handle and is not
    // reported as a dismissal.
    ids_.erase(handle);
    clicked(handle);
  } else if (acted(handle, action, token)) {
    // An action that acted() does not accept keeps its entry, so the notification can still be
    // acted on or withdrawn. Erasing by key does no harm if the handler has already withdrawn it.
    ids_.erase(handle);
  }
}

void FreedesktopNotifications::activationToken(uint id, const QString& token) {
  // Tokens are kept only for ids with a handle, so those for unknown notifications do not pile up.
  if (handleFor(id)) tokens_[id] = token;
}

void FreedesktopNotifications::notificationClosed(uint id, uint /*reason*/) {
  const Handle handle = handleFor(id);
  // Done even without a handle: withdraw() leaves a token behind, and the close it asks for clears
  // it here.
  tokens_.erase(id);
  if (!handle) return;
  ids_.erase(handle);
  closed(handle);
}

}  // namespace platform

#include "freedesktop_notifications.moc"

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <map>

#include "platform/user_notifications.h"

namespace platform {

// Notifications through the desktop's notification service (org.freedesktop.Notifications).
// Without a service on the bus nothing is shown: the app carries on with what it shows itself.
class FreedesktopNotifications : public QObject, public UserNotifications {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";
  static constexpr const char* kDefaultAction = "default";
  // The launchers' count on an app's icon (docks and task managers listen for it).
  static constexpr const char* kLauncherEntryPath = "/com/porchlight/LauncherEntry";
  static constexpr const char* kLauncherEntryInterface = "com.canonical.Unity.LauncherEntry";
  static constexpr const char* kLauncherEntryApp = "application://porchlight.desktop";

  explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

 protected:
  void show(Handle handle, const QString& title, const QString& body,
            const QString& soundName) override;
  void withdraw(Handle handle) override;
  void showBadge(int number) override;
  void showActions(Handle handle, const ActionNotification& notification) override;

 private slots:
  void actionInvoked(uint id, const QString& action);
  void activationToken(uint id, const QString& token);
  void notificationClosed(uint id, uint reason);

 private:
  void notify(Handle handle, const QString& title, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expireMs);
  void close(uint id);
  Handle handleFor(uint id) const;

  QDBusConnection bus_;
  // The service's id of each shown notification once it has answered; 0 while it has not.
  std::map<Handle, uint> ids_;
  // Tokens the service sent ahead of an action, by its id.
  std::map<uint, QString> tokens_;
};

}  // namespace platform

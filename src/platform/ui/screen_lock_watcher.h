#pragma once

#include <QDBusConnection>
#include <QObject>

namespace ui {

// Tells the application's life cycle when the desktop session locks and unlocks its screen: the
// session's screen saver says so on D-Bus (org.freedesktop.ScreenSaver, ActiveChanged). Without
// a session bus nothing is watched.
class ScreenLockWatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.ScreenSaver";
  static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
  static constexpr const char* kSignal = "ActiveChanged";

  // Watches the session bus, once per process.
  static void watchSessionBus();
  // Watches `bus` for as long as this object lives.
  explicit ScreenLockWatcher(QDBusConnection bus, QObject* parent = nullptr);

 private slots:
  void activeChanged(bool active);
};

}  // namespace ui

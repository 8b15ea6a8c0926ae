/*
 * Subscribes to the screen saver's signal on a D-Bus connection and passes each change on to the
 * application's life cycle as locked or unlocked. The shared watcher is owned by the application
 * object.
 */
#include "platform/ui/screen_lock_watcher.h"

#include <QCoreApplication>
#include <QDBusError>

#include "platform/app_lifecycle.h"
#include "platform/dlog.h"

namespace ui {

void ScreenLockWatcher::watchSessionBus() {
  static ScreenLockWatcher* watcher = nullptr;
  // A call before the application object exists does nothing and leaves a later call free to
  // create the watcher.
  if (watcher || !QCoreApplication::instance()) return;
  watcher = new ScreenLockWatcher(QDBusConnection::sessionBus(), QCoreApplication::instance());
}

ScreenLockWatcher::ScreenLockWatcher(QDBusConnection bus, QObject* parent) : QObject(parent) {
  if (!bus.isConnected()) return;
  // Any sender: the screen saver's well-known name may belong to a different process each time.
  if (!bus.connect(QString(), kPath, kInterface, kSignal, this, SLOT(activeChanged(bool)))) {
    DLOG("screen lock not watched: %s", qUtf8Printable(bus.lastError().message()));
  }
}

void ScreenLockWatcher::activeChanged(bool active) {
  DLOG("screen saver %s", active ? "active" : "inactive");
  platform::AppLifecycle::shared().setScreenLocked(active);
}

}  // namespace ui

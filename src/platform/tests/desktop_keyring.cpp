/*
 * Gives tests a real Secret Service apart from the user's own, by running gnome-keyring's daemon
 * on a private bus with a temporary home. The constructor prepares the folder and the password,
 * starts the daemon, then polls the bus until the service's name is taken.
 */
#include "desktop_keyring.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <vector>

#include "platform/testing/wait.h"

namespace platform::testing {

PrivateBus& processBus() {
  static std::vector<std::unique_ptr<PrivateBus>> buses;
  // The vector holds pointers, so the references handed out by earlier calls stay good when it
  // grows.
  auto& bus =
      buses.emplace_back(std::make_unique<PrivateBus>(qEnvironmentVariable("PORCHLIGHT_HOME")));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
  return *bus;
}

DesktopKeyring::DesktopKeyring()
    : dir_(qEnvironmentVariable("PORCHLIGHT_HOME") + "/keyring-XXXXXX"), bus_(processBus()) {
  QDir(dir_.path()).mkpath("run");
  QFile::setPermissions(dir_.filePath("run"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile password(dir_.filePath("login-password"));
  // On this early return daemon_ stays null and ready_ false, which log() and ready() allow for.
  if (!password.open(QIODevice::WriteOnly) || password.write("keyring-pw") < 0) return;
  // Closing flushes the password before the shell opens the file as the daemon's input.
  password.close();
  daemon_ = std::make_unique<SpawnedDaemon>(
      QStringList{"env", "HOME=" + dir_.path(), "XDG_DATA_HOME=" + dir_.filePath("data"),
                  "XDG_RUNTIME_DIR=" + dir_.filePath("run"), "sh", "-c",
                  "exec gnome-keyring-daemon --foreground --unlock --components=secrets <\"$0\"",
                  password.fileName()},
      dir_.filePath("daemon.log"));
  QDBusConnection probe = bus_.connect("probe");
  ready_ = platform::testing::waitUntil(
      [&] { return probe.interface()->isServiceRegistered("org.freedesktop.secrets").value(); });
}

}  // namespace platform::testing

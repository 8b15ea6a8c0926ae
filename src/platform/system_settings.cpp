/*
 * Opens the desktop's Wi-Fi or Bluetooth settings by starting the first suitable program found
 * from a fixed list. The process-wide instance is created on demand and can be replaced.
 */
#include "platform/system_settings.h"

#include <QProcess>
#include <QStandardPaths>
#include <mutex>

#include "platform/dlog.h"

namespace platform {
namespace {

std::mutex sharedMutex;
std::shared_ptr<SystemSettings> sharedSettings;

}  // namespace

std::shared_ptr<SystemSettings> SystemSettings::shared() {
  const std::lock_guard lock(sharedMutex);
  // After setShared() with null, the next call creates a new desktop instance here. Callers share
  // ownership, so a replaced one lives until they let go.
  if (!sharedSettings) sharedSettings = std::make_shared<DesktopSystemSettings>();
  return sharedSettings;
}

void SystemSettings::setShared(std::shared_ptr<SystemSettings> settings) {
  const std::lock_guard lock(sharedMutex);
  sharedSettings = std::move(settings);
}

// The order is the preference, as open() tries the entries from the top.
std::vector<DesktopSystemSettings::Panel> DesktopSystemSettings::knownPanels() {
  return {
      {"gnome-control-center", {"wifi"}, {"bluetooth"}},
      {"systemsettings", {"kcm_networkmanagement"}, {"kcm_bluetooth"}},
      {"nm-connection-editor", {}, {}, true, false},
      {"blueman-manager", {}, {}, false, true},
  };
}

bool DesktopSystemSettings::canOpen() {
  for (const Panel& panel : knownPanels())
    if (!QStandardPaths::findExecutable(panel.program).isEmpty()) return true;
  return false;
}

bool DesktopSystemSettings::open(Page page) {
  for (const Panel& panel : knownPanels()) {
    if (page == Page::WiFi ? !panel.wifi : !panel.bluetooth) continue;
    const QString program = QStandardPaths::findExecutable(panel.program);
    if (program.isEmpty()) continue;
    // A program that fails to start does not end the search; the next entry is tried.
    if (QProcess::startDetached(
            program, page == Page::WiFi ? panel.wifiArguments : panel.bluetoothArguments))
      return true;
    DLOG("settings: %s did not start", qUtf8Printable(program));
  }
  return false;
}

}  // namespace platform

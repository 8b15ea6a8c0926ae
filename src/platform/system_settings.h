#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// The system's settings pages the app sends the user to (Wi-Fi to join a device's hotspot,
// Bluetooth). On Linux: an installed settings panel, started detached.
class SystemSettings {
 public:
  enum class Page { WiFi, Bluetooth };

  virtual ~SystemSettings() = default;
  virtual bool canOpen() = 0;
  // False when nothing could be started.
  virtual bool open(Page page) = 0;

  // The process-wide one: the installed panels unless replaced (tests, the demo's simulation).
  static std::shared_ptr<SystemSettings> shared();
  static void setShared(std::shared_ptr<SystemSettings> settings);
};

// The first panel found on the PATH: GNOME's, KDE's, NetworkManager's editor, Blueman.
class DesktopSystemSettings : public SystemSettings {
 public:
  // The program and its arguments for a page, in the order they are tried.
  struct Panel {
    QString program;
    QStringList wifiArguments;
    QStringList bluetoothArguments;
    bool wifi = true;
    bool bluetooth = true;
  };
  static std::vector<Panel> knownPanels();

  bool canOpen() override;
  bool open(Page page) override;
};

}  // namespace platform

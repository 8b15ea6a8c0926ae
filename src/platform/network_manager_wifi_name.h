#pragma once

#include <QDBusConnection>

#include "platform/wifi_name.h"

namespace platform {

// The Wi-Fi name as NetworkManager knows it: the SSID of the active access point of the first
// Wi-Fi device that has one.
class NetworkManagerWifiName : public WifiName {
 public:
  static constexpr const char* kService = "org.freedesktop.NetworkManager";
  static constexpr const char* kPath = "/org/freedesktop/NetworkManager";

  explicit NetworkManagerWifiName(QDBusConnection bus = QDBusConnection::systemBus());

  QString currentWifiName() override;

 private:
  QDBusConnection bus_;
};

}  // namespace platform

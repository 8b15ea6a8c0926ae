#pragma once

#include <QString>
#include <memory>
#include <mutex>

namespace platform {

// The name (SSID) of the Wi-Fi network this machine is on.
class WifiName {
 public:
  virtual ~WifiName() = default;

  // Empty when not on Wi-Fi or when the name cannot be read as text. Any thread; may block
  // briefly while the system answers.
  virtual QString currentWifiName() = 0;

  // The process-wide source: NetworkManager on the system bus unless replaced (tests).
  static std::shared_ptr<WifiName> shared();
  static void setShared(std::shared_ptr<WifiName> source);
};

// Stands in where no network service runs: tests set the name by hand.
class FakeWifiName : public WifiName {
 public:
  QString currentWifiName() override;
  void setName(const QString& name);

 private:
  std::mutex mutex_;
  QString name_;
};

}  // namespace platform

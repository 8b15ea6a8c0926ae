#pragma once

#include <QStringList>
#include <memory>

#include "platform/system_settings.h"
#include "platform/wifi_name.h"

namespace onboarding {

// Where no real Wi-Fi can be switched (the demo): the networks the simulated world has
// ("onboarding.simulatedNetworks", comma-separated; the first is joined at start) and a
// settings window that lists them, in which choosing one joins it.
class SimulatedNetworks : public platform::SystemSettings {
 public:
  // Posted on main after a network was joined here.
  static constexpr const char* kWifiNameChanged = "simulatedWifiNameChanged";

  // Installs itself as the Wi-Fi name and the settings when the config names networks.
  static void installFromConfig();

  explicit SimulatedNetworks(QStringList networks);
  bool canOpen() override { return true; }
  bool open(Page page) override;
  void join(const QString& network);

 private:
  QStringList networks_;
  std::shared_ptr<platform::FakeWifiName> wifi_;
};

}  // namespace onboarding

#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace onboarding {

// Where onboarding sends and listens, from the app config's keys (defaults: the real values).
// Durations are in milliseconds so tests can shorten them.
struct OnboardingConfig {
  std::string
      gateway;  // "onboarding.gateway": the gateway address, read from the system when empty
  std::string wifiInterface;  // "onboarding.wifiInterface": the Wi-Fi interface, any when empty
  uint16_t smartConfigPort = 15000;
  std::string mdnsGroup = "224.0.0.251";
  uint16_t mdnsPort = 5353;
  std::string mdnsInterface;  // "onboarding.mdnsInterface": joins the group only there
  std::string hotspotHost = "192.168.1.1";
  uint16_t hotspotPort = 80;
  QString hotspotPrefix = "Bellkora";
  int sendingMs = 30000;
  int pauseMs = 5000;
  int tickMs = 1000;          // the screens' countdown tick
  int retryMs = 1000;         // between two online checks
  int finishMs = 2000;        // from the final card to the device list
  int searchDelayMs = 20000;  // from a station-mode start to its subnet search
  // The subnet search's addresses ("onboarding.searchAddresses", comma-separated); every local
  // network's when empty.
  std::string searchAddresses;

  static OnboardingConfig get();
};

}  // namespace onboarding

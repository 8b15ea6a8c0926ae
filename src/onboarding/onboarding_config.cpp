/*
 * Builds an OnboardingConfig by laying the app config's values over the defaults written in the
 * struct. Texts are taken as they come, while ports and durations are parsed and checked first, so
 * a missing, malformed or out-of-range number leaves that field at its default.
 */
#include "onboarding/onboarding_config.h"

#include "platform/config.h"

namespace onboarding {
namespace {

// The range is checked before narrowing to 16 bits: 70000 would otherwise wrap to 4464 and pass
// for a port. Zero, signs and stray letters give the fallback.
uint16_t port(const platform::ConfigValues& values, const std::string& key, uint16_t fallback) {
  const std::string text = values.text(key);
  if (text.empty()) return fallback;
  bool ok = false;
  const uint value = QString::fromStdString(text).toUInt(&ok);
  return ok && value > 0 && value <= 65535 ? uint16_t(value) : fallback;
}

// Empty text needs no test of its own, because toInt reports failure for it. Zero and negative
// values give the fallback too.
int duration(const platform::ConfigValues& values, const std::string& key, int fallback) {
  bool ok = false;
  const int value = QString::fromStdString(values.text(key)).toInt(&ok);
  return ok && value > 0 ? value : fallback;
}

}  // namespace

OnboardingConfig OnboardingConfig::get() {
  const platform::ConfigValues values = platform::Config::get();
  // Starts with the header's defaults, so a field still holds its default when it is passed as the
  // fallback just before being overwritten.
  OnboardingConfig c;
  c.gateway = values.text("onboarding.gateway");
  c.wifiInterface = values.text("onboarding.wifiInterface");
  c.smartConfigPort = port(values, "onboarding.smartConfigPort", c.smartConfigPort);
  c.mdnsGroup = values.text("onboarding.mdnsGroup", c.mdnsGroup);
  c.mdnsPort = port(values, "onboarding.mdnsPort", c.mdnsPort);
  c.mdnsInterface = values.text("onboarding.mdnsInterface");
  c.hotspotHost = values.text("onboarding.hotspotHost", c.hotspotHost);
  c.hotspotPort = port(values, "onboarding.hotspotPort", c.hotspotPort);
  c.hotspotPrefix = QString::fromStdString(
      values.text("onboarding.hotspotPrefix", c.hotspotPrefix.toStdString()));
  c.sendingMs = duration(values, "onboarding.sendingMs", c.sendingMs);
  c.pauseMs = duration(values, "onboarding.pauseMs", c.pauseMs);
  c.tickMs = duration(values, "onboarding.tickMs", c.tickMs);
  c.retryMs = duration(values, "onboarding.retryMs", c.retryMs);
  c.finishMs = duration(values, "onboarding.finishMs", c.finishMs);
  c.searchDelayMs = duration(values, "onboarding.searchDelayMs", c.searchDelayMs);
  c.searchAddresses = values.text("onboarding.searchAddresses");
  return c;
}

}  // namespace onboarding

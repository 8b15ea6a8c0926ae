/*
 * Holds one process-wide source under a mutex, and a fake whose own mutex lets one thread set the
 * name while another reads it.
 */
#include "platform/wifi_name.h"

#include "platform/network_manager_wifi_name.h"

namespace platform {
namespace {

std::mutex sharedMutex;
std::shared_ptr<WifiName> sharedSource;

}  // namespace

std::shared_ptr<WifiName> WifiName::shared() {
  const std::lock_guard lock(sharedMutex);
  // Also reached after setShared(nullptr), which thus brings the NetworkManager source back on the
  // next call.
  if (!sharedSource) sharedSource = std::make_shared<NetworkManagerWifiName>();
  return sharedSource;
}

void WifiName::setShared(std::shared_ptr<WifiName> source) {
  const std::lock_guard lock(sharedMutex);
  sharedSource = std::move(source);
}

QString FakeWifiName::currentWifiName() {
  const std::lock_guard lock(mutex_);
  return name_;
}

void FakeWifiName::setName(const QString& name) {
  const std::lock_guard lock(mutex_);
  name_ = name;
}

}  // namespace platform

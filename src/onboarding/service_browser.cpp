#include "onboarding/service_browser.h"

#include <mutex>

namespace onboarding {
namespace {

std::mutex factoryMutex;
std::function<std::unique_ptr<ServiceBrowser>()> factory;

}  // namespace

std::unique_ptr<ServiceBrowser> ServiceBrowser::make() {
  const std::lock_guard lock(factoryMutex);
  return factory ? factory() : nullptr;
}

void ServiceBrowser::setFactory(std::function<std::unique_ptr<ServiceBrowser>()> make) {
  const std::lock_guard lock(factoryMutex);
  factory = std::move(make);
}

}  // namespace onboarding

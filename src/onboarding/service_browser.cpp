/*
 * Picks the browser implementation, with a mutex guarding the replaceable factory.
 */
#include "onboarding/service_browser.h"

#include <mutex>

#include "onboarding/avahi_service_browser.h"

namespace onboarding {
namespace {

std::mutex factoryMutex;
std::function<std::unique_ptr<ServiceBrowser>()> factory;

}  // namespace

std::unique_ptr<ServiceBrowser> ServiceBrowser::make() {
  const std::lock_guard lock(factoryMutex);
  // The factory runs with the lock held, so it must not call make() or setFactory() itself:
  // std::mutex is not recursive.
  if (factory) return factory();
  return std::make_unique<AvahiBrowser>();
}

void ServiceBrowser::setFactory(std::function<std::unique_ptr<ServiceBrowser>()> make) {
  const std::lock_guard lock(factoryMutex);
  factory = std::move(make);
}

}  // namespace onboarding

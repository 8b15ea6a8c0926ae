/*
 * Turns the system's network state into one status for a chosen scope and passes on changes in
 * that status. A notification from the source makes the monitor compute its status afresh and
 * compare it with the last one, so changes that do not alter the result go no further.
 */
#include "platform/reachability.h"

#include "platform/dlog.h"

namespace platform {

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection(
    std::shared_ptr<NetworkInformation> source) {
  return std::make_unique<Reachability>(Scope::Internet, std::move(source));
}

std::unique_ptr<Reachability> Reachability::reachabilityForLocalWiFi(
    std::shared_ptr<NetworkInformation> source) {
  return std::make_unique<Reachability>(Scope::LocalWiFi, std::move(source));
}

Reachability::Reachability(Scope scope, std::shared_ptr<NetworkInformation> source)
    : scope_(scope), source_(std::move(source)) {}

// The registered observer captures this object, so it must be removed before the object goes.
Reachability::~Reachability() { stopNotifier(); }

NetworkStatus Reachability::currentReachabilityStatus() const {
  return statusFor(scope_, source_->reachability(), source_->transportMedium());
}

void Reachability::startNotifier(std::function<void(NetworkStatus)> changed) {
  changed_ = std::move(changed);
  // The present status becomes the baseline and is not announced; the callback first runs on a
  // later change.
  last_ = currentReachabilityStatus();
  // Zero means not registered. Starting again keeps the existing registration, so one change is
  // not heard twice.
  if (!observerId_) observerId_ = source_->addObserver([this] { sourceChanged(); });
}

void Reachability::stopNotifier() {
  if (observerId_) source_->removeObserver(observerId_);
  observerId_ = 0;
  changed_ = nullptr;
}

void Reachability::sourceChanged() {
  const NetworkStatus now = currentReachabilityStatus();
  if (now == last_) return;
  // Stored before the callback, since no member may be touched after it.
  last_ = now;
  DLOG("reachability: %s", toString(now));
  // The callback may stop or destroy this monitor.
  const std::function<void(NetworkStatus)> changed = changed_;
  if (changed) changed(now);
}

NetworkStatus Reachability::statusFor(Scope scope, NetworkInformation::Reachability reachability,
                                      NetworkInformation::TransportMedium medium) {
  using R = NetworkInformation::Reachability;
  using M = NetworkInformation::TransportMedium;
  if (reachability == R::Disconnected) return NetworkStatus::NotReachable;
  if (scope == Scope::LocalWiFi) {
    // Here a Wi-Fi link that reaches only the local network counts as reachable; for the Internet
    // scope the same input is NotReachable.
    return medium == M::WiFi ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
  }
  // A link that reaches only the local network or a site does not reach a public host.
  if (reachability == R::Local || reachability == R::Site) return NetworkStatus::NotReachable;
  switch (medium) {
    case M::WiFi:
      return NetworkStatus::ReachableViaWiFi;
    case M::Cellular:
      return NetworkStatus::ReachableViaWWAN;
    // A medium that is neither Wi-Fi nor cellular, or is not known, still counts as reachable.
    default:
      return NetworkStatus::ReachableViaOther;
  }
}

const char* toString(NetworkStatus status) {
  switch (status) {
    case NetworkStatus::NotReachable:
      return "not reachable";
    case NetworkStatus::ReachableViaWiFi:
      return "reachable via Wi-Fi";
    case NetworkStatus::ReachableViaWWAN:
      return "reachable via mobile network";
    case NetworkStatus::ReachableViaOther:
      return "reachable";
  }
  return "";
}

}  // namespace platform

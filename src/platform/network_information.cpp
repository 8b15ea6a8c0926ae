/*
 * Tells observers that the network's state changed and answers what it is now. The system source
 * forwards two Qt signals to notifyChanged(), and the fake one gets there from set(). Observers
 * are called without arguments and read the values back through the getters. Nothing here takes a
 * lock, so calls must not overlap across threads.
 */
#include "platform/network_information.h"

#include "platform/dlog.h"

namespace platform {
namespace {

std::shared_ptr<NetworkInformation>& sharedSource() {
  static std::shared_ptr<NetworkInformation> source;
  return source;
}

}  // namespace

int NetworkInformation::addObserver(std::function<void()> changed) {
  // Ids only count up, so an id kept after removal does not come to name a later observer.
  const int id = nextId_++;
  observers_.emplace(id, std::move(changed));
  return id;
}

void NetworkInformation::removeObserver(int id) { observers_.erase(id); }

void NetworkInformation::notifyChanged() {
  // An observer may remove itself or another one while it runs.
  std::vector<int> ids;
  // Only the ids are copied, and each is looked up again before its call. With observers 1, 2 and
  // 3, if 1 removes 2, the lookup of 2 finds nothing and 3 still runs. One added meanwhile waits
  // for the next change.
  for (const auto& entry : observers_) ids.push_back(entry.first);
  for (const int id : ids) {
    const auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    // The copy keeps the function alive while it runs, even if it erases its own entry.
    const std::function<void()> changed = it->second;
    changed();
  }
}

std::shared_ptr<NetworkInformation> NetworkInformation::shared() {
  // Made at first use, so a source set before that keeps the system one from being made; after
  // setShared(nullptr) the next call makes a new one.
  if (!sharedSource()) sharedSource() = std::make_shared<SystemNetworkInformation>();
  return sharedSource();
}

void NetworkInformation::setShared(std::shared_ptr<NetworkInformation> source) {
  sharedSource() = std::move(source);
}

SystemNetworkInformation::SystemNetworkInformation() {
  using Feature = QNetworkInformation::Feature;
  // The platform's default backend tells the medium too; another one may at least tell
  // whether the network is reached.
  if (!QNetworkInformation::loadDefaultBackend() &&
      !QNetworkInformation::loadBackendByFeatures(Feature::Reachability)) {
    DLOG("network information: no backend, reachability unknown");
    return;
  }
  QNetworkInformation* info = QNetworkInformation::instance();
  reachabilityChanged_ = QObject::connect(info, &QNetworkInformation::reachabilityChanged,
                                          [this] { notifyChanged(); });
  mediumChanged_ = QObject::connect(info, &QNetworkInformation::transportMediumChanged,
                                    [this] { notifyChanged(); });
}

SystemNetworkInformation::~SystemNetworkInformation() {
  // The lambdas capture `this` and were connected without a context object, so Qt would go on
  // calling them after this object is gone.
  QObject::disconnect(reachabilityChanged_);
  QObject::disconnect(mediumChanged_);
}

NetworkInformation::Reachability SystemNetworkInformation::reachability() const {
  const QNetworkInformation* info = QNetworkInformation::instance();
  return info ? info->reachability() : Reachability::Unknown;
}

NetworkInformation::TransportMedium SystemNetworkInformation::transportMedium() const {
  const QNetworkInformation* info = QNetworkInformation::instance();
  return info ? info->transportMedium() : TransportMedium::Unknown;
}

void FakeNetworkInformation::set(Reachability reachability, TransportMedium medium) {
  if (reachability == reachability_ && medium == medium_) return;
  reachability_ = reachability;
  medium_ = medium;
  notifyChanged();
}

}  // namespace platform

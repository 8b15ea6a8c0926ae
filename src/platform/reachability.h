#pragma once

#include <functional>
#include <memory>

#include "platform/network_information.h"

namespace platform {

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN, ReachableViaOther };

// One reachability monitor. Several may watch at once, each telling only its own owner; main
// thread.
class Reachability {
 public:
  // What the monitor watches: the internet (a public host), or the local Wi-Fi link alone.
  enum class Scope { Internet, LocalWiFi };

  static std::unique_ptr<Reachability> reachabilityForInternetConnection(
      std::shared_ptr<NetworkInformation> source = NetworkInformation::shared());
  static std::unique_ptr<Reachability> reachabilityForLocalWiFi(
      std::shared_ptr<NetworkInformation> source = NetworkInformation::shared());

  Reachability(Scope scope, std::shared_ptr<NetworkInformation> source);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  Scope scope() const { return scope_; }
  NetworkStatus currentReachabilityStatus() const;

  // `changed` gets the new status each time it changes, until stopNotifier() or the monitor
  // goes. Starting again replaces the callback.
  void startNotifier(std::function<void(NetworkStatus)> changed);
  void stopNotifier();

  // The status a monitor of `scope` reports for what the system says. A backend that cannot
  // tell whether the network is reached is taken at its word on the medium: being unsure must
  // not stop the app from trying.
  static NetworkStatus statusFor(Scope scope, NetworkInformation::Reachability reachability,
                                 NetworkInformation::TransportMedium medium);

 private:
  void sourceChanged();

  const Scope scope_;
  const std::shared_ptr<NetworkInformation> source_;
  std::function<void(NetworkStatus)> changed_;
  NetworkStatus last_ = NetworkStatus::NotReachable;
  int observerId_ = 0;
};

const char* toString(NetworkStatus status);

}  // namespace platform

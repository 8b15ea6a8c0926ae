/*
 * Checks how a network state and a transport medium become a status in the two scopes, internet
 * and local Wi-Fi, and how monitors sharing one fake source report changes. The table goes both
 * through statusFor() and through monitors built on the fake. The other tests drive the fake with
 * set() and read the results straight after it, so the callbacks must have run by the time set()
 * returns.
 */
#include "platform/reachability.h"

#include <gtest/gtest.h>

using platform::FakeNetworkInformation;
using platform::NetworkStatus;
using platform::Reachability;
using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;
using Scope = Reachability::Scope;

namespace {

TEST(Reachability, StatusForWhatTheSystemSays) {
  // The internet scope counts Online and Unknown as reached and lets the medium pick the kind. The
  // local scope asks for Wi-Fi in any state but Disconnected, so Local with WiFi is NotReachable
  // for the first and ReachableViaWiFi for the second.
  struct Case {
    R reachability;
    M medium;
    NetworkStatus internet;
    NetworkStatus localWifi;
  };
  const Case cases[] = {
      {R::Online, M::WiFi, NetworkStatus::ReachableViaWiFi, NetworkStatus::ReachableViaWiFi},
      {R::Online, M::Cellular, NetworkStatus::ReachableViaWWAN, NetworkStatus::NotReachable},
      {R::Online, M::Ethernet, NetworkStatus::ReachableViaOther, NetworkStatus::NotReachable},
      {R::Online, M::Bluetooth, NetworkStatus::ReachableViaOther, NetworkStatus::NotReachable},
      {R::Online, M::Unknown, NetworkStatus::ReachableViaOther, NetworkStatus::NotReachable},
      // A device's own hotspot: Wi-Fi without the internet.
      {R::Local, M::WiFi, NetworkStatus::NotReachable, NetworkStatus::ReachableViaWiFi},
      {R::Site, M::WiFi, NetworkStatus::NotReachable, NetworkStatus::ReachableViaWiFi},
      {R::Local, M::Ethernet, NetworkStatus::NotReachable, NetworkStatus::NotReachable},
      {R::Disconnected, M::WiFi, NetworkStatus::NotReachable, NetworkStatus::NotReachable},
      {R::Disconnected, M::Unknown, NetworkStatus::NotReachable, NetworkStatus::NotReachable},
      // A backend that cannot tell whether the network is reached.
      {R::Unknown, M::WiFi, NetworkStatus::ReachableViaWiFi, NetworkStatus::ReachableViaWiFi},
      {R::Unknown, M::Cellular, NetworkStatus::ReachableViaWWAN, NetworkStatus::NotReachable},
      {R::Unknown, M::Unknown, NetworkStatus::ReachableViaOther, NetworkStatus::NotReachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.reachability) << " " << int(c.medium));
    EXPECT_EQ(Reachability::statusFor(Scope::Internet, c.reachability, c.medium), c.internet);
    EXPECT_EQ(Reachability::statusFor(Scope::LocalWiFi, c.reachability, c.medium), c.localWifi);
    auto info = std::make_shared<FakeNetworkInformation>();
    info->set(c.reachability, c.medium);
    EXPECT_EQ(Reachability::reachabilityForInternetConnection(info)->currentReachabilityStatus(),
              c.internet);
    EXPECT_EQ(Reachability::reachabilityForLocalWiFi(info)->currentReachabilityStatus(),
              c.localWifi);
  }
}

TEST(Reachability, EachMonitorTellsItsOwnOwnerOfItsOwnChanges) {
  auto info = std::make_shared<FakeNetworkInformation>();
  // Set before the monitors exist, so Ethernet is where they start from and is not itself
  // reported.
  info->set(R::Online, M::Ethernet);
  auto internet = Reachability::reachabilityForInternetConnection(info);
  auto wifi = Reachability::reachabilityForLocalWiFi(info);
  auto idle = Reachability::reachabilityForInternetConnection(info);
  std::vector<NetworkStatus> internetSaw;
  std::vector<NetworkStatus> wifiSaw;
  internet->startNotifier([&](NetworkStatus s) { internetSaw.push_back(s); });
  wifi->startNotifier([&](NetworkStatus s) { wifiSaw.push_back(s); });

  info->set(R::Online, M::WiFi);
  info->set(R::Local, M::WiFi);  // onto a device's hotspot: only the internet monitor changes
  info->set(R::Disconnected, M::Unknown);
  info->set(R::Online, M::Cellular);
  // Four changes give three calls: Ethernet to Wi-Fi, then NotReachable on the hotspot, nothing
  // for the disconnection as the status stays the same, then WWAN.
  EXPECT_EQ(internetSaw, (std::vector<NetworkStatus>{NetworkStatus::ReachableViaWiFi,
                                                     NetworkStatus::NotReachable,
                                                     NetworkStatus::ReachableViaWWAN}));
  // For this scope the hotspot is still Wi-Fi and cellular is still NotReachable, so two of the
  // four changes are silent.
  EXPECT_EQ(wifiSaw, (std::vector<NetworkStatus>{NetworkStatus::ReachableViaWiFi,
                                                 NetworkStatus::NotReachable}));

  // Stopped, and gone: neither is told any more, the other monitor still is.
  internet->stopNotifier();
  wifi.reset();
  // Moves the internet status from WWAN to Wi-Fi, which a running notifier would report as a
  // fourth entry. `idle` was never started, yet gives the current status when asked.
  info->set(R::Online, M::WiFi);
  EXPECT_EQ(internetSaw.size(), 3u);
  EXPECT_EQ(idle->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
}

TEST(Reachability, AMonitorMayStopItselfOrAnotherWhileBeingTold) {
  auto info = std::make_shared<FakeNetworkInformation>();
  auto first = Reachability::reachabilityForInternetConnection(info);
  auto second = Reachability::reachabilityForInternetConnection(info);
  int secondCalls = 0;
  // The callback destroys the monitor that is calling it and then still reads its capture of
  // `second`, so the function has to stay alive until it returns.
  first->startNotifier([&](NetworkStatus) {
    first.reset();
    second->stopNotifier();
  });
  second->startNotifier([&](NetworkStatus) { ++secondCalls; });
  info->set(R::Disconnected, M::Unknown);
  EXPECT_FALSE(first);
  // Zero needs `first` to be told ahead of `second`, and the round of calls to notice that
  // `second` was stopped midway.
  EXPECT_EQ(secondCalls, 0);
}

}  // namespace

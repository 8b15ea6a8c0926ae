#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace onboarding {

// The Wi-Fi name and the default gateway the datagram-length coding is sent to.
class NetworkHelper {
 public:
  // The Wi-Fi name, empty when not on Wi-Fi. May block briefly (the system's answer).
  static QString getSSID();
  // The gateway in network order: the config's override, else the lowest-metric default route
  // of the Wi-Fi interface (of any interface when none is configured). Nothing when there is
  // none: sending to 0.0.0.0 would reach this host.
  static std::optional<uint32_t> getGatewayIP();
  // The same as dotted text; empty when there is none.
  static std::string getGatewayAddress();

  // Reads a routing table in the text form of /proc/net/route: the gateway (network order) of
  // the default route with the lowest metric, on `interface` when it is not empty.
  static std::optional<uint32_t> gatewayFromRouteTable(const std::string& table,
                                                       const std::string& interface);
  static std::string dotted(uint32_t networkOrder);
};

}  // namespace onboarding

/*
 * Finds the current Wi-Fi name and the default gateway's IPv4 address. A gateway set in the config
 * decides alone; otherwise the kernel's route table is read as text and searched for the cheapest
 * default route. Addresses stay in network order throughout, and a missing gateway is passed on as
 * an empty optional or empty text.
 */
#include "onboarding/network_helper.h"

#include <arpa/inet.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "onboarding/onboarding_config.h"
#include "platform/dlog.h"
#include "platform/wifi_name.h"

namespace onboarding {
namespace {

constexpr unsigned kRouteUp = 0x1;       // RTF_UP
constexpr unsigned kRouteGateway = 0x2;  // RTF_GATEWAY

// One hexadecimal field of the table, whole or not at all.
std::optional<unsigned long> hexField(const std::string& text) {
  // Eight digits are 32 bits, so the value below cannot overflow; "0003" gives 3.
  if (text.empty() || text.size() > 8) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value * 16 + unsigned(digit);
  }
  return value;
}

std::optional<unsigned long> decimalField(const std::string& text) {
  // Ten digits are enough for the largest 32-bit metric, 4294967295.
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
  }
  return value;
}

}  // namespace

QString NetworkHelper::getSSID() { return platform::WifiName::shared()->currentWifiName(); }

std::optional<uint32_t> NetworkHelper::gatewayFromRouteTable(const std::string& table,
                                                             const std::string& interface) {
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);  // the header
  std::optional<uint32_t> best;
  unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
    // A line with fewer than eight columns is skipped, and columns after the mask are ignored.
    if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask))
      continue;
    if (!interface.empty() && iface != interface) continue;
    const auto dest = hexField(destination);
    const auto via = hexField(gateway);
    const auto flagBits = hexField(flags);
    const auto netmask = hexField(mask);
    const auto cost = decimalField(metric);
    if (!dest || !via || !flagBits || !netmask || !cost) continue;
    // A default route has both destination and mask zero; one without a gateway address is of no
    // use here.
    if (*dest != 0 || *netmask != 0 || *via == 0) continue;
    // Both bits must be set: flags 0003 pass, 0001 (up, but no gateway) do not.
    if ((*flagBits & (kRouteUp | kRouteGateway)) != (kRouteUp | kRouteGateway)) continue;
    // On equal metrics the earlier line stays: of 600, 100 and 100 the second wins.
    if (best && *cost >= bestMetric) continue;
    // The kernel writes the address as the host's integer of the network-order bytes.
    best = uint32_t(*via);
    bestMetric = *cost;
  }
  return best;
}

std::optional<uint32_t> NetworkHelper::getGatewayIP() {
  const OnboardingConfig config = OnboardingConfig::get();
  if (!config.gateway.empty()) {
    in_addr address{};
    // An override that does not parse yields no gateway; the route table is not tried in its
    // place.
    if (inet_pton(AF_INET, config.gateway.c_str(), &address) == 1) return address.s_addr;
    DLOG("the configured gateway is no IPv4 address: %s", config.gateway.c_str());
    return std::nullopt;
  }
  std::ifstream file("/proc/net/route");
  if (!file) {
    DLOG("Couldn't retrieve the routes list");
    return std::nullopt;
  }
  std::stringstream text;
  // Read as a stream to its end, because files under /proc report a size of zero.
  text << file.rdbuf();
  const auto gateway = gatewayFromRouteTable(text.str(), config.wifiInterface);
  if (!gateway) DLOG("no default gateway");
  return gateway;
}

std::string NetworkHelper::getGatewayAddress() {
  const auto gateway = getGatewayIP();
  return gateway ? dotted(*gateway) : std::string();
}

std::string NetworkHelper::dotted(uint32_t networkOrder) {
  // INET_ADDRSTRLEN has room for the longest dotted form, 15 characters, and its terminator.
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  address.s_addr = networkOrder;
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

}  // namespace onboarding

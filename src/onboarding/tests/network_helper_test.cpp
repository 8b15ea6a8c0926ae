/*
 * Checks how the default gateway is worked out from the text of the kernel's IPv4 route table. The
 * first test feeds hand-built tables to the parser and compares dotted addresses; the second reads
 * the running network's own table, then sets a config value that is returned in place of a route.
 * Config is shared by the whole process, so the second test clears it before it starts and after
 * it ends.
 */
#include "onboarding/network_helper.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/config.h"

using onboarding::NetworkHelper;

namespace {

const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Columns follow the heading above, with the unused ones fixed at 0. Flags are hex bits: 0003 is
// up plus gateway, 0001 up alone, 0002 a gateway route that is not up.
std::string row(const char* iface, const char* dest, const char* gateway, const char* flags,
                int metric, const char* mask) {
  std::ostringstream line;
  line << iface << '\t' << dest << '\t' << gateway << '\t' << flags << "\t0\t0\t" << metric << '\t'
       << mask << "\t0\t0\t0\n";
  return line.str();
}

std::string gateway(const std::string& table, const std::string& interface) {
  const auto ip = NetworkHelper::gatewayFromRouteTable(table, interface);
  return ip ? NetworkHelper::dotted(*ip) : "none";
}

}  // namespace

TEST(RouteTable, TakesTheWifiInterfacesLowestMetricDefaultRoute) {
  // 192.168.1.1 is written 0101A8C0; 10.0.0.1 0100000A; 192.168.8.254 FE08A8C0.
  const std::string wired = row("eth0", "00000000", "0100000A", "0003", 100, "00000000");
  const std::string wifi = row("wlan0", "00000000", "0101A8C0", "0003", 600, "00000000");
  const std::string wifiCheaper = row("wlan0", "00000000", "FE08A8C0", "0003", 50, "00000000");
  const std::string wifiNet = row("wlan0", "0001A8C0", "00000000", "0001", 600, "00FFFFFF");
  struct Case {
    const char* what;
    std::string table;
    std::string interface;
    std::string expected;
  };
  // The malformed rows have metric 0, so one wrongly accepted would beat the good row's 600.
  // substr(0, 20) cuts its record after five gateway digits ("0101A"), and "123456789" has one
  // digit too many for 32 bits.
  const Case cases[] = {
      {"Wi-Fi default route after its network route", kHeader + wifiNet + wifi, "wlan0",
       "192.168.1.1"},
      {"not the first record: another interface comes first", kHeader + wired + wifi, "wlan0",
       "192.168.1.1"},
      {"only another interface has one", kHeader + wired + wifiNet, "wlan0", "none"},
      {"two metrics on the Wi-Fi", kHeader + wifi + wifiCheaper, "wlan0", "192.168.8.254"},
      {"any interface when none is named", kHeader + wifi + wired, "", "10.0.0.1"},
      {"no routes", kHeader, "wlan0", "none"},
      {"empty", "", "", "none"},
      {"a route that is down",
       kHeader + row("wlan0", "00000000", "0101A8C0", "0002", 0, "00000000"), "wlan0", "none"},
      {"malformed fields are skipped",
       kHeader + row("wlan0", "0000000Z", "0101A8C0", "0003", 0, "00000000") +
           row("wlan0", "00000000", "0101A8C0", "0003", 0, "00000000").substr(0, 20) + "\n" +
           row("wlan0", "00000000", "123456789", "0003", 0, "00000000") + wifi,
       "wlan0", "192.168.1.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(gateway(c.table, c.interface), c.expected) << c.what;
}

TEST(RouteTable, ReadsThisNetworksRealTable) {
  // The test's own network has only a loopback, so no default route.
  platform::Config::set(platform::ConfigValues{});
  std::ifstream file("/proc/net/route");
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_FALSE(NetworkHelper::gatewayFromRouteTable(text.str(), ""));
  EXPECT_EQ(NetworkHelper::getGatewayAddress(), "");
  platform::ConfigValues values;
  values.extra["onboarding.gateway"] = "127.0.0.1";
  platform::Config::set(values);
  EXPECT_EQ(NetworkHelper::getGatewayAddress(), "127.0.0.1");
  platform::Config::set(platform::ConfigValues{});
}

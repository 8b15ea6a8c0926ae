// The gateway is read from the system's routing table, text the kernel writes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "onboarding/network_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  (void)onboarding::NetworkHelper::gatewayFromRouteTable(table, "");
  (void)onboarding::NetworkHelper::gatewayFromRouteTable(table, "wlan0");
  return 0;
}

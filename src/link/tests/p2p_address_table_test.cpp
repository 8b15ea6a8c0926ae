/*
 * Checks how addP2PAddress fills a candidate table: each address once, in order of arrival,
 * sixteen at most. Every case adds its entries one by one to an empty table and compares the whole
 * result, so order and kind count as well as presence.
 */
#include "link/p2p_address_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/p2p_datagram.h"

namespace devlink {
namespace p2p_address_table_test {

// The parse result is dereferenced unchecked, so ip must be a valid numeric address.
P2PCandidate at(const char* ip, uint16_t port, int32_t kind = P2PLinkLocal) {
  return {*UdpEndpoint::parse(ip, port), kind};
}

// 17 distinct addresses 10.0.0.1 … 10.0.0.17, all on one port.
std::vector<P2PCandidate> seventeen() {
  std::vector<P2PCandidate> out;
  for (int i = 1; i <= 17; ++i) out.push_back(at(("10.0.0." + std::to_string(i)).c_str(), 5000));
  return out;
}

TEST(P2PAddressTable, KeepsSixteenAddressesEachOnceInTheOrderTheyCame) {
  const auto many = seventeen();
  struct Case {
    const char* name;
    std::vector<P2PCandidate> added;
    std::vector<P2PCandidate> kept;
  };
  const Case cases[] = {
      {"one", {at("192.168.1.7", 5000)}, {at("192.168.1.7", 5000)}},
      {"the same address again keeps the first entry's kind",
       {at("192.168.1.7", 5000, P2PLinkLocal), at("192.168.1.7", 5000, P2PLinkRelay)},
       {at("192.168.1.7", 5000, P2PLinkLocal)}},
      {"another port is another address",
       {at("192.168.1.7", 5000), at("192.168.1.7", 5001)},
       {at("192.168.1.7", 5000), at("192.168.1.7", 5001)}},
      {"an all-zero address is a free place, not an entry",
       {at("0.0.0.0", 0), at("192.168.1.7", 5000)},
       {at("192.168.1.7", 5000)}},
      {"the seventeenth is dropped", many, {many.begin(), many.begin() + 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<P2PCandidate> table;
    for (const auto& entry : c.added) addP2PAddress(table, entry);
    EXPECT_EQ(table, c.kept);
  }
}

}  // namespace p2p_address_table_test
}  // namespace devlink

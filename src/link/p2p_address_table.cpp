/*
 * Appends a candidate to a small bounded table, keeping arrival order; a linear search over the
 * entries finds endpoints already present.
 */
#include "p2p_address_table.h"

#include <algorithm>

namespace devlink {

void addP2PAddress(std::vector<P2PCandidate>& table, const P2PCandidate& entry) {
  if (entry.endpoint.empty() || table.size() >= kP2PAddressTableSize) return;
  const bool known = std::any_of(table.begin(), table.end(), [&](const P2PCandidate& c) {
    return c.endpoint == entry.endpoint;
  });
  if (!known) table.push_back(entry);
}

}  // namespace devlink

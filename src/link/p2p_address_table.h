#pragma once

#include <cstddef>
#include <vector>

#include "p2p_message.h"

namespace devlink {

// A session keeps two such tables: the peer's candidates and its own local addresses.
constexpr size_t kP2PAddressTableSize = 16;

// Adds `entry` unless the table holds its address and port already (that entry keeps its
// kind) or all 16 places are taken, when it is dropped. An all-zero address stands for a free
// place and is never added.
void addP2PAddress(std::vector<P2PCandidate>& table, const P2PCandidate& entry);

}  // namespace devlink

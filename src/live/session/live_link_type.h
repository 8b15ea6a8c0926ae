#pragma once

#include <cstdint>

namespace live {

// What the live screen's link dot shows: the P2P link's kind as the P2P library gives it (0 LAN,
// 1 direct, 2 through the P2P server's relay, -1 none), or one of the two states before it.
enum LiveLinkType : int32_t {
  LiveLinkTypeRelayRegistered = 10086,
  LiveLinkTypeP2PConnecting = 10087,
};

}  // namespace live

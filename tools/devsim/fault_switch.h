#pragma once

#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "link/udp_socket.h"

namespace devsim {

// The network between a simulated device and everyone else. Datagrams both ways may be dropped,
// delayed, duplicated and reordered; blocking the direct paths leaves only the rendezvous
// servers and their relays reachable.
struct FaultSettings {
  double drop = 0;       // chance each datagram is lost
  double duplicate = 0;  // chance it arrives twice
  double reorder = 0;    // chance it is held back so later ones overtake it
  int delayMs = 0;       // one-way delay of every datagram
  bool blockDirect = false;
};

class FaultSwitch {
 public:
  void set(const FaultSettings& settings);
  FaultSettings settings() const;
  // Addresses that stay reachable while the direct paths are blocked.
  void allow(const devlink::UdpEndpoint& endpoint);
  bool blocked(const devlink::UdpEndpoint& remote) const;

  enum class Fate { Pass, Drop, Duplicate };
  Fate roll();
  // How long this datagram is held: the delay, plus a hold-back when it is reordered.
  int holdMs();

 private:
  mutable std::mutex mutex_;
  FaultSettings settings_;
  std::set<std::pair<uint32_t, uint16_t>> allowed_;
  std::mt19937 random_{20261212};
};

}  // namespace devsim

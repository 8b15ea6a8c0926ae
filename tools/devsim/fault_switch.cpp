/*
 * Keeps the fault settings and the reachable addresses behind one mutex, so they can change while
 * other threads ask for the fate and hold of a datagram.
 */
#include "fault_switch.h"

namespace devsim {

void FaultSwitch::set(const FaultSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

FaultSettings FaultSwitch::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void FaultSwitch::allow(const devlink::UdpEndpoint& endpoint) {
  std::lock_guard lock(mutex_);
  allowed_.insert({endpoint.ip, endpoint.port});
}

bool FaultSwitch::blocked(const devlink::UdpEndpoint& remote) const {
  std::lock_guard lock(mutex_);
  return settings_.blockDirect && !allowed_.count({remote.ip, remote.port});
}

FaultSwitch::Fate FaultSwitch::roll() {
  std::lock_guard lock(mutex_);
  std::uniform_real_distribution<double> chance(0, 1);
  // Duplication is rolled only for datagrams that survive the drop: with drop 0.2 and duplicate
  // 0.5, 40 of 100 arrive twice on average.
  if (chance(random_) < settings_.drop) return Fate::Drop;
  if (chance(random_) < settings_.duplicate) return Fate::Duplicate;
  return Fate::Pass;
}

int FaultSwitch::holdMs() {
  std::lock_guard lock(mutex_);
  std::uniform_real_distribution<double> chance(0, 1);
  int hold = settings_.delayMs;
  // With delayMs 20 a held-back datagram waits 25 to 50 ms, the others 20.
  if (chance(random_) < settings_.reorder)
    hold += std::uniform_int_distribution<int>(5, 30)(random_);
  return hold;
}

}  // namespace devsim

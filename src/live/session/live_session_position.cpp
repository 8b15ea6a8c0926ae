/*
 * Keeps one process-wide session phase in an atomic, so threads read and set it without a lock.
 */
#include "live/session/live_session_position.h"

#include <atomic>

#include "platform/dlog.h"

namespace live {
namespace {

std::atomic<int> POSITION{LiveSessionPositionIdle};

}  // namespace

LiveSessionPosition liveSessionPosition() { return LiveSessionPosition(POSITION.load()); }

void setLiveSessionPosition(LiveSessionPosition position) {
  // The exchange returns the replaced value in the same step, so concurrent setters log true
  // transitions.
  const int was = POSITION.exchange(position);
  if (was != position) DLOG("POSITION %d -> %d", was, int(position));
}

}  // namespace live

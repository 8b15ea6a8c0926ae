// The device commands of the live screen: the session sends them.
#include "live/live_room_view_controller.h"

namespace live {

// The session's result goes back to the caller unchanged, here and in the senders below; nothing
// is queued, retried or checked on the screen's side, so the forward runs on the caller's own
// thread.
int LiveRoomViewController::sendBatteryInstruction() { return session().sendBatteryInstruction(); }

int LiveRoomViewController::sendUnlockInstruction() { return session().sendUnlockInstruction(); }

int LiveRoomViewController::sendSetResolutionInstruction(uint8_t value) {
  return session().sendSetResolutionInstruction(value);
}

int LiveRoomViewController::sendGetResolutionInstruction() {
  return session().sendGetResolutionInstruction();
}

int LiveRoomViewController::sendStopPlaybackInstruction() {
  return session().sendStopPlaybackInstruction();
}

// Both times go on unaltered, start first; no order check or unit conversion happens at this
// level.
int LiveRoomViewController::sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime) {
  return session().sendPlaybackVideoDataInstruction(startTime, endTime);
}

int LiveRoomViewController::sendPlaybackVideoListInstruction(uint64_t startTime, uint64_t endTime) {
  return session().sendPlaybackVideoListInstruction(startTime, endTime);
}

}  // namespace live

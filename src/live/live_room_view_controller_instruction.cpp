// The device commands of the live screen.
#include "link/command.h"
#include "link/recording_info.h"
#include "live/live_room_view_controller.h"
#include "platform/dlog.h"

namespace live {
namespace {

int logged(const char* what, int result) {
  DLOG("%s result %d", what, result);
  return result;
}

}  // namespace

int LiveRoomViewController::sendBatteryInstruction() {
  return logged("battery", severManager()->sendDataWithCmd(devlink::CommandCodeGetBattery, {}));
}

int LiveRoomViewController::sendUnlockInstruction() {
  return logged("unlock", severManager()->sendDataWithCmd(devlink::CommandCodeUnlock, {}));
}

int LiveRoomViewController::sendSetResolutionInstruction(uint8_t value) {
  const uint8_t payload[2] = {value, 0};
  return logged("set resolution",
                severManager()->sendDataWithCmd(devlink::CommandCodeSetResolution, payload));
}

int LiveRoomViewController::sendGetResolutionInstruction() {
  return logged("get resolution",
                severManager()->sendDataWithCmd(devlink::CommandCodeGetResolution, {}));
}

int LiveRoomViewController::sendStopPlaybackInstruction() {
  return session().sendStopPlaybackInstruction();
}

int LiveRoomViewController::sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime) {
  return session().sendPlaybackVideoDataInstruction(startTime, endTime);
}

int LiveRoomViewController::sendPlaybackVideoListInstruction(uint64_t startTime, uint64_t endTime) {
  DLOG("playback list from %llu to %llu", static_cast<unsigned long long>(startTime),
       static_cast<unsigned long long>(endTime));
  const devlink::PlaybackVideoListRequest request{startTime, endTime};
  const auto payload = request.encode();
  return logged("playback list",
                severManager()->sendDataWithCmd(devlink::CommandCodeGetPlaybackList, payload));
}

}  // namespace live

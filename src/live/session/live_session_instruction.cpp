// The commands the session sends the device, for the screen and whoever drives its playback mode.
#include "link/recording_info.h"
#include "live/session/live_session.h"
#include "platform/dlog.h"
#include "wire/command.h"

namespace live {
namespace {

// Hands the send's result back unchanged, so each command can log and return in one statement.
// `what` is printed with %s and must be a null-terminated string.
int logged(const char* what, int result) {
  DLOG("%s result %d", what, result);
  return result;
}

}  // namespace

int LiveSession::sendBatteryInstruction() {
  return logged("battery", severManager()->sendDataWithCmd(devlink::CommandCodeGetBattery, {}));
}

int LiveSession::sendUnlockInstruction() {
  return logged("unlock", severManager()->sendDataWithCmd(devlink::CommandCodeUnlock, {}));
}

// The value is sent without a range check. It fills the first of two payload bytes and the second
// stays 0, so 3 goes out as 03 00.
int LiveSession::sendSetResolutionInstruction(uint8_t value) {
  const uint8_t payload[2] = {value, 0};
  return logged("set resolution",
                severManager()->sendDataWithCmd(devlink::CommandCodeSetResolution, payload));
}

int LiveSession::sendGetResolutionInstruction() {
  return logged("get resolution",
                severManager()->sendDataWithCmd(devlink::CommandCodeGetResolution, {}));
}

int LiveSession::sendPlaybackVideoListInstruction(uint64_t startTime, uint64_t endTime) {
  // The casts match %llu on platforms where uint64_t is unsigned long.
  DLOG("playback list from %llu to %llu", static_cast<unsigned long long>(startTime),
       static_cast<unsigned long long>(endTime));
  const auto payload = devlink::PlaybackVideoListRequest{startTime, endTime}.encode();
  return logged("playback list",
                severManager()->sendDataWithCmd(devlink::CommandCodeGetPlaybackList, payload));
}

// Unlike the list request, the range travels inside a recording record. Both times are copied as
// given, with no check that the start comes before the end.
int LiveSession::sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime) {
  devlink::FH61RecM_RECINFO_t record;
  record.beginTime = startTime;
  record.endTime = endTime;
  const auto payload = record.encode();
  return logged("start playback",
                severManager()->sendDataWithCmd(devlink::CommandCodeStartPlayback, payload));
}

// The payload is empty, so the command doesn't say which recording to stop.
int LiveSession::sendStopPlaybackInstruction() {
  return logged("stop playback",
                severManager()->sendDataWithCmd(devlink::CommandCodeStopPlayback, {}));
}

}  // namespace live

// The playback commands the session sends the device, for whoever drives its playback mode.
#include "link/command.h"
#include "link/recording_info.h"
#include "live/session/live_session.h"
#include "platform/dlog.h"

namespace live {
namespace {

int logged(const char* what, int result) {
  DLOG("%s result %d", what, result);
  return result;
}

}  // namespace

int LiveSession::sendPlaybackVideoDataInstruction(uint64_t startTime, uint64_t endTime) {
  devlink::FH61RecM_RECINFO_t record;
  record.beginTime = startTime;
  record.endTime = endTime;
  const auto payload = record.encode();
  return logged("start playback",
                severManager()->sendDataWithCmd(devlink::CommandCodeStartPlayback, payload));
}

int LiveSession::sendStopPlaybackInstruction() {
  return logged("stop playback",
                severManager()->sendDataWithCmd(devlink::CommandCodeStopPlayback, {}));
}

}  // namespace live

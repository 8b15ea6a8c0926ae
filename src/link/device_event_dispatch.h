#pragma once

#include "link/link_event.h"
#include "wire/command.h"

namespace devlink {

enum class DispatchOutcome { Registered, Ended, Delivered };

// Hands one link event to a connection manager's delegate: the mapping both managers share.
// `keyFrameSeen` gates plain H.264 frames until a key frame of the current connection has been
// delivered, so a decoder never starts on a frame that depends on one it has not seen.
template <class Delegate>
DispatchOutcome dispatchDeviceEvent(const LinkEvent& event, Delegate& delegate,
                                    bool& keyFrameSeen) {
  const auto* data = event.data.data();
  const int len = event.len();
  if (!event.message) {
    if (event.code == RelayEventRegistered) {
      delegate.didConnectToSever();
      return DispatchOutcome::Registered;
    }
    delegate.hadDisconnectToSeverWithErrorType(event.code);
    return DispatchOutcome::Ended;
  }
  switch (event.code) {
    case CommandCodeDeviceConnected:
      delegate.didConnectToDevice();
      [[fallthrough]];
    case CommandCodeRelayH264KeyFrame:
      delegate.didRevH264Data(data, len);
      keyFrameSeen = true;
      break;
    case CommandCodeRelayH264Frame:
      if (keyFrameSeen) delegate.didRevH264Data(data, len);
      break;
    case CommandCodeRelayAACFrame:
      delegate.didRevAACData(data, len);
      break;
    case CommandCodeUnlockReply:
      // A reply without its byte does not say the door opened.
      delegate.didUnlockedWithType(len > 0 && data[0] != 0);
      break;
    case CommandCodeSessionEnded:
    case CommandCodeSessionReset:
      delegate.hadDisconnectToSeverWithErrorType(event.code);
      return DispatchOutcome::Ended;
    default:
      delegate.didRevData(data, len, event.code);
  }
  return DispatchOutcome::Delivered;
}

}  // namespace devlink

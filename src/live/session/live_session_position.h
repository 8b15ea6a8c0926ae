#pragma once

namespace live {

// The phase of the one live session that runs on a set of engines (LiveEngines). A new session
// waits while an earlier one lies between RelayConnected and Failed.
enum LiveSessionPosition : int {
  LiveSessionPositionIdle = 0,
  LiveSessionPositionRelayConnecting = 1,
  LiveSessionPositionRelayConnected = 2,
  LiveSessionPositionStreamRequested = 3,
  LiveSessionPositionType22Received = 4,
  LiveSessionPositionP2PConnecting = 5,
  LiveSessionPositionP2PConnected = 6,
  LiveSessionPositionDisconnecting = 7,
  LiveSessionPositionDisconnected = 8,
  LiveSessionPositionFailed = 9,
  LiveSessionPositionEnded = 10,
};

}  // namespace live

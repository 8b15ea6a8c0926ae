/*
 * Adapts plain pointer-and-integer calls to the shared P2PSession; no state is kept here and
 * results come straight from the session. Null strings are turned into empty ones first, leaving
 * the session to judge them.
 */
#include "p2p_channel_interface.h"

#include "p2p_session.h"

namespace devlink {

int P2P_Init(const char* servers) { return P2PSession::shared().init(servers ? servers : ""); }

int P2P_Unreliable(P2PUnreliableCallback callback) {
  // Passed on as null instead of being wrapped: a lambda around a null pointer would count as a
  // set callback and crash when called.
  if (!callback) return P2PSession::shared().setUnreliable(nullptr);
  return P2PSession::shared().setUnreliable(
      [callback](const char* data, int length) { callback(data, length, nullptr); });
}

int P2P_Connect(const char* uid) { return P2PSession::shared().connect(uid ? uid : ""); }

int P2P_Listen(const char* uid) { return P2PSession::shared().listen(uid ? uid : ""); }

int P2P_Read(int, int channel, char* buf, int len, int waitMs) {
  return P2PSession::shared().read(channel, buf, len, waitMs);
}

int P2P_Write(int, int channel, const char* data, unsigned int len) {
  return P2PSession::shared().write(channel, data, len);
}

int P2P_GetType(int) { return P2PSession::shared().linkType(); }

int P2P_GetDelayMs(int) { return P2PSession::shared().delayMs(); }

int P2P_SetLocalIP(const char* ip) { return P2PSession::shared().setLocalIP(ip ? ip : ""); }

int P2P_Close(int) { return P2PSession::shared().close(); }

}  // namespace devlink

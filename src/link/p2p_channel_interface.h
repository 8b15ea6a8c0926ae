#pragma once

// The plain P2P calls over the process's one session (session arguments are ignored; pass 0).
namespace devlink {

// Called on the engine's receive thread for every raw-channel datagram; the bytes are valid
// only during the call and the context is always null. The result is ignored.
using P2PUnreliableCallback = int (*)(const char* data, int len, void* ctx);

// `servers`: [{"IP":"a.b.c.d","Port":"9729"},{…}]. 0, or -1 when it is not such an array.
// Ends any session and clears the record, the raw callback included.
int P2P_Init(const char* servers);
int P2P_Unreliable(P2PUnreliableCallback callback);
// 0 connected; -4 busy or not connected within 701 polls of 10 ms; -2 a uid that is empty or
// longer than 23 characters; -1 the socket's local address could not be read.
int P2P_Connect(const char* uid);
// The device role: logs in to the servers as `uid` from the address set by P2P_SetLocalIP.
int P2P_Listen(const char* uid);
// One whole message of channel 1 or 2: its length; -1 not connected or nothing queued; -2 the
// next message is incomplete; -3 `len` is smaller than the next message (it stays queued).
int P2P_Read(int session, int channel, char* buf, int len, int waitMs);
// 0 queued or sent; -1 not connected, channel 2 with more than 4 segments waiting, or a raw
// datagram larger than 1,494 bytes (1,474 relayed); -2 a message of more than 255 segments.
int P2P_Write(int session, int channel, const char* data, unsigned int len);
int P2P_GetType(int session);
int P2P_GetDelayMs(int session);
int P2P_SetLocalIP(const char* ip);
int P2P_Close(int session);

}  // namespace devlink

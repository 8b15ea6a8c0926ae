#pragma once

namespace live {

// The steps of a live session's road to its first picture, in road order. The session tells
// each once per road (from the token request on) through LiveSession::roadStep.
enum class RoadStep : int {
  TokenRequested,
  TokenArrived,
  RelayConnecting,
  RelayRegistered,   // registration accepted; the stream (20) is asked for at once
  StreamAnswered,    // the relay's 22
  P2PReady,          // the device's 9
  P2PConnecting,     // the P2P connect starts on its queue
  P2PConnected,      // the P2P connect returned with the link up
  FirstStreamBytes,  // the read loop's first bytes of the stream channel
  FirstKeyFrame,     // the parser's first whole frame, a key frame
  FirstDecode,       // the display loop's first picture out of the decoder
  FirstDraw,         // the first picture handed to the picture sink
};

}  // namespace live

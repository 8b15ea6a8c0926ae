#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/pulse_connection.h"

namespace media {

// The voice unit's two streams on the sound server (8 kHz 16-bit mono, the server's default
// output and input), on a connection of their own. Not through Qt Multimedia: when the server
// goes away, its PulseAudio engine closes and frees the streams of other threads from its own
// thread, under a client that is still using them. Here the server's end is a state the owner
// reads, the streams stay valid until the owner lets them go, and the owner opens new ones when
// the server is back. One thread uses an instance.
class PulseVoiceStreams {
 public:
  using State = PulseConnection::State;

  // Begins connecting and opening both streams, each to hold about `bufferBytes` on the server,
  // and returns at once; null when no connection can begin.
  static std::unique_ptr<PulseVoiceStreams> open(int bufferBytes);
  PulseVoiceStreams(const PulseVoiceStreams&) = delete;
  PulseVoiceStreams& operator=(const PulseVoiceStreams&) = delete;

  // Ready once both streams are; Failed when the server refused, dropped or never answered
  // them. Use the streams only while Ready.
  State state() { return connection_->state(); }
  // Bytes the playback stream takes now without going past its buffer.
  int writable();
  void write(const char* data, int len);
  // Played bytes still waiting in the server's buffer.
  int queued();
  // Appends every captured sample that has arrived.
  void readInto(std::vector<int16_t>& samples);

 private:
  PulseVoiceStreams() = default;

  // Set once the server has taken the connection; the connection owns them.
  pa_stream* playback_ = nullptr;
  pa_stream* record_ = nullptr;
  int bufferBytes_ = 0;
  std::unique_ptr<PulseConnection> connection_;  // last: it ends first, its thread with it
};

}  // namespace media

#pragma once

#include <cstdint>
#include <memory>

#include "media/pulse_connection.h"

namespace media {

// One stream of 16-bit sound to the sound server's default output, on a connection of its own:
// a clip's sound. Not through Qt Multimedia, whose PulseAudio engine never connects again once
// the server has gone; here the owner opens a new stream when the server is back. One thread
// uses an instance.
class PulsePlayback {
 public:
  using State = PulseConnection::State;

  // Begins connecting and opening the stream, to hold about `bufferBytes` on the server, and
  // returns at once; null when the server could take no such sound or no connection can begin.
  static std::unique_ptr<PulsePlayback> open(int sampleRate, int channels, int bufferBytes);
  PulsePlayback(const PulsePlayback&) = delete;
  PulsePlayback& operator=(const PulsePlayback&) = delete;

  // Ready once the stream is; Failed when the server refused, dropped or never answered it. Use
  // the stream only while Ready.
  State state() { return connection_->state(); }
  // Whole frames the stream takes now without going past its buffer, in bytes.
  int writable();
  void write(const char* data, int len);
  // How much of what was written the server has played, in microseconds.
  int64_t playedUs();

 private:
  PulsePlayback() = default;

  pa_stream* stream_ = nullptr;  // once the server has taken the connection, which owns it
  size_t frameBytes_ = 0;
  std::unique_ptr<PulseConnection> connection_;  // last: it ends first, its thread with it
};

}  // namespace media

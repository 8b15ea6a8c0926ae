#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <vector>

namespace media {

// A connection of its own to the sound server with the streams its owner opens on it, on a
// libpulse loop thread of its own, begun without waiting: a server that takes the connection and
// never answers holds none of our threads. The owner asks where it stands when it likes and
// holds the lock (a BasicLockable) around every use of libpulse on it. No callback of libpulse's
// touches memory of ours: only libpulse's own lock would order it, which the thread sanitizer
// does not see.
class PulseConnection {
 public:
  enum class State { Connecting, Ready, Failed };
  // Runs once, in the first state() after the server has taken the connection: opens the
  // owner's streams on the context and hands them over (the connection lets them go when it
  // ends). None marks the connection failed.
  using OpenStreams = std::function<std::vector<pa_stream*>(pa_context*)>;

  // The most a connection and its streams may take to be ready: a server that has not answered
  // by then is given up on. A loaded machine's server may take over a second; waiting costs no
  // thread of ours.
  static constexpr pa_usec_t kReadyWithinUs = 3 * PA_USEC_PER_SEC;

  // Begins connecting to the server PULSE_SERVER names (else the desktop's own). Null when no
  // connection can begin (nothing listens at the address, or libpulse fails).
  static std::unique_ptr<PulseConnection> open(const char* name, OpenStreams openStreams);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Failed once the server refuses, drops or never answers the connection or drops a stream.
  State state();

  void lock();
  void unlock();

 private:
  PulseConnection() = default;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  OpenStreams openStreams_;
  std::vector<pa_stream*> streams_;
  bool streamsRefused_ = false;
  pa_usec_t beganUs_ = 0;
};

}  // namespace media

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace media {

// The voice unit's two streams on the sound server (8 kHz 16-bit mono, the server's default
// output and input), on a connection of their own. Not through Qt Multimedia: when the server
// goes away, its PulseAudio engine closes and frees the streams of other threads from its own
// thread, under a client that is still using them. Here the server's end is a state the owner
// reads (`failed`), the streams stay valid until the owner lets them go, and the owner opens
// new ones when the server is back. One thread uses an instance.
class PulseVoiceStreams {
 public:
  // Connects and opens both streams, each holding about `bufferBytes` on the server; null when
  // no server takes them within a second.
  static std::unique_ptr<PulseVoiceStreams> open(int bufferBytes);
  ~PulseVoiceStreams();
  PulseVoiceStreams(const PulseVoiceStreams&) = delete;
  PulseVoiceStreams& operator=(const PulseVoiceStreams&) = delete;

  // The server went away, or dropped either stream.
  bool failed();
  // Bytes the playback stream takes now without going past its buffer.
  int writable();
  void write(const char* data, int len);
  // Played bytes still waiting in the server's buffer.
  int queued();
  // Appends every captured sample that has arrived.
  void readInto(std::vector<int16_t>& samples);

 private:
  PulseVoiceStreams();
  bool connect(int bufferBytes);

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* playback_ = nullptr;
  pa_stream* record_ = nullptr;
  int bufferBytes_ = 0;
};

}  // namespace media

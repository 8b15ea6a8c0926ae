/*
 * Carries the voice unit's sound both ways over one PulseConnection, whose callback creates the
 * playback and record streams as a pair: either both are handed over or neither is. After Ready
 * the owner moves data by polling, writing as much as writable() allows and draining the capture
 * with readInto(). Each access to a stream holds the connection's lock against the loop thread.
 */
#include "media/pulse_voice_streams.h"

#include <algorithm>
#include <mutex>

namespace media {
namespace {

const pa_sample_spec kSpec = {PA_SAMPLE_S16LE, 8000, 1};

}  // namespace

std::unique_ptr<PulseVoiceStreams> PulseVoiceStreams::open(int bufferBytes) {
  std::unique_ptr<PulseVoiceStreams> streams(new PulseVoiceStreams);
  streams->bufferBytes_ = bufferBytes;
  PulseVoiceStreams* self = streams.get();
  streams->connection_ = PulseConnection::open("Porchlight voice", [self](pa_context* context) {
    pa_channel_map map;
    pa_channel_map_init_mono(&map);
    pa_stream* playback = pa_stream_new(context, "voice out", &kSpec, &map);
    pa_stream* record = pa_stream_new(context, "voice in", &kSpec, &map);
    // The connection releases only the streams it is handed, so on failure both must be let go
    // here. One that was created but never connected is not good and is just unreferenced.
    const auto refuse = [&] {
      for (pa_stream* stream : {playback, record}) {
        if (!stream) continue;
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
        pa_stream_unref(stream);
      }
      return std::vector<pa_stream*>{};
    };
    if (!playback || !record) return refuse();
    const auto u32 = static_cast<uint32_t>(-1);
    const auto bytes = static_cast<uint32_t>(self->bufferBytes_);
    const pa_buffer_attr out{u32, bytes, u32, u32, u32};
    const pa_buffer_attr in{u32, u32, u32, u32, bytes};
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(playback, nullptr, &out, flags, nullptr, nullptr) < 0 ||
        pa_stream_connect_record(record, nullptr, &in, flags) < 0) {
      return refuse();
    }
    self->playback_ = playback;
    self->record_ = record;
    return std::vector<pa_stream*>{playback, record};
  });
  if (!streams->connection_) return nullptr;
  return streams;
}

int PulseVoiceStreams::writable() {
  std::lock_guard guard(*connection_);
  const size_t bytes = pa_stream_writable_size(playback_);
  return bytes == static_cast<size_t>(-1) ? 0 : static_cast<int>(bytes);
}

void PulseVoiceStreams::write(const char* data, int len) {
  std::lock_guard guard(*connection_);
  pa_stream_write(playback_, data, static_cast<size_t>(len), nullptr, 0, PA_SEEK_RELATIVE);
}

// With a buffer of 3,200 bytes and 2,400 writable, 800 are waiting. The server may grant a larger
// buffer than was asked for, so the difference can fall below zero and is held at 0.
int PulseVoiceStreams::queued() { return std::max(0, bufferBytes_ - writable()); }

void PulseVoiceStreams::readInto(std::vector<int16_t>& samples) {
  std::lock_guard guard(*connection_);
  for (;;) {
    const size_t ready = pa_stream_readable_size(record_);
    if (ready == 0 || ready == static_cast<size_t>(-1)) return;
    const void* data = nullptr;
    size_t bytes = 0;
    // Zero bytes means there is no fragment to drop, so the loop ends here without reaching
    // pa_stream_drop.
    if (pa_stream_peek(record_, &data, &bytes) < 0 || bytes == 0) return;
    if (data) {
      const auto* first = static_cast<const int16_t*>(data);
      samples.insert(samples.end(), first, first + bytes / 2);
    } else {
      samples.resize(samples.size() + bytes / 2, 0);  // a hole in the capture: silence
    }
    // Peek returns the same fragment until it is dropped, and its memory is valid only until then,
    // so the drop follows the copy. A hole has to be dropped as well, or the loop would never get
    // past it.
    pa_stream_drop(record_);
  }
}

}  // namespace media

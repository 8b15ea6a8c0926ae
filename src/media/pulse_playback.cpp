/*
 * Plays one 16-bit stream over its own PulseConnection. open() checks the format and leaves a
 * callback that creates the stream once the server has accepted the connection; stream_ is null
 * until then, so the other methods depend on state() having said Ready. Each of them takes the
 * connection's lock, because the loop thread works on the same stream.
 */
#include "media/pulse_playback.h"

#include <mutex>

namespace media {

std::unique_ptr<PulsePlayback> PulsePlayback::open(int sampleRate, int channels, int bufferBytes) {
  const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(sampleRate),
                            static_cast<uint8_t>(channels)};
  // The channel limit is tested on the int because the cast above keeps only eight bits: 257
  // channels would become 1 and pass as valid.
  if (sampleRate <= 0 || channels <= 0 || channels > int(PA_CHANNELS_MAX) ||
      !pa_sample_spec_valid(&spec))
    return nullptr;
  std::unique_ptr<PulsePlayback> playback(new PulsePlayback);
  playback->frameBytes_ = pa_frame_size(&spec);
  PulsePlayback* self = playback.get();
  playback->connection_ =
      PulseConnection::open("Porchlight clip", [self, spec, bufferBytes](pa_context* context) {
        pa_stream* stream = pa_stream_new(context, "clip", &spec, nullptr);
        if (!stream) return std::vector<pa_stream*>{};
        const auto u32 = static_cast<uint32_t>(-1);
        const pa_buffer_attr buffer{u32, static_cast<uint32_t>(bufferBytes), u32, u32, u32};
        const auto flags = pa_stream_flags_t(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
        if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
          pa_stream_unref(stream);
          return std::vector<pa_stream*>{};
        }
        self->stream_ = stream;
        return std::vector<pa_stream*>{stream};
      });
  if (!playback->connection_) return nullptr;
  return playback;
}

int PulsePlayback::writable() {
  std::lock_guard guard(*connection_);
  const size_t bytes = pa_stream_writable_size(stream_);
  // An error counts as no room. Otherwise a partial frame is cut off: with 4-byte stereo frames,
  // 4,099 free bytes give 4,096.
  return bytes == static_cast<size_t>(-1) ? 0 : static_cast<int>(bytes - bytes % frameBytes_);
}

void PulsePlayback::write(const char* data, int len) {
  std::lock_guard guard(*connection_);
  // With no free callback libpulse copies the bytes, so the caller may reuse data at once.
  pa_stream_write(stream_, data, static_cast<size_t>(len), nullptr, 0, PA_SEEK_RELATIVE);
}

int64_t PulsePlayback::playedUs() {
  std::lock_guard guard(*connection_);
  pa_usec_t played = 0;
  // No timing from the server yet: nothing played.
  return pa_stream_get_time(stream_, &played) < 0 ? 0 : static_cast<int64_t>(played);
}

}  // namespace media

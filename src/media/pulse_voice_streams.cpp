#include "media/pulse_voice_streams.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <mutex>

namespace media {
namespace {

constexpr pa_usec_t kConnectWaitUs = PA_USEC_PER_SEC;

// pa_threaded_mainloop's lock as a lockable, for the standard lock guards.
struct LoopLock {
  pa_threaded_mainloop* loop;
  void lock() { pa_threaded_mainloop_lock(loop); }
  void unlock() { pa_threaded_mainloop_unlock(loop); }
};

const pa_sample_spec kSpec = {PA_SAMPLE_S16LE, 8000, 1};

bool streamGood(pa_stream* stream) {
  return stream && PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
}

// On the loop's thread: every change of state wakes whoever waits on the loop.
void contextChanged(pa_context*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}
void streamChanged(pa_stream*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// A server that takes the connection and never answers must not hold the voice thread: a timer
// on the loop wakes the wait at its deadline. The callbacks touch no memory of ours, as libpulse's
// own lock is all that orders them with the waiting thread.
void deadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

PulseVoiceStreams::PulseVoiceStreams() = default;

std::unique_ptr<PulseVoiceStreams> PulseVoiceStreams::open(int bufferBytes) {
  std::unique_ptr<PulseVoiceStreams> streams(new PulseVoiceStreams);
  if (!streams->connect(bufferBytes)) return nullptr;
  return streams;
}

bool PulseVoiceStreams::connect(int bufferBytes) {
  bufferBytes_ = bufferBytes;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return false;
  LoopLock lock{loop_};
  std::unique_lock guard(lock);
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Porchlight voice");
  if (!context_) return false;
  pa_context_set_state_callback(context_, contextChanged, loop_);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  if (pa_threaded_mainloop_start(loop_) < 0) return false;
  const pa_usec_t deadline = pa_rtclock_now() + kConnectWaitUs;
  pa_time_event* timer = pa_context_rttime_new(context_, deadline, deadlinePassed, loop_);
  if (!timer) return false;
  // Under the loop's lock, which the wait lets go of while it sleeps.
  auto waitFor = [&](auto ready) {
    for (;;) {
      if (ready()) return true;
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return false;
      if ((playback_ && !streamGood(playback_)) || (record_ && !streamGood(record_))) return false;
      if (pa_rtclock_now() >= deadline) return false;
      pa_threaded_mainloop_wait(loop_);
    }
  };
  const bool ready = [&] {
    if (!waitFor([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; })) return false;
    pa_channel_map map;
    pa_channel_map_init_mono(&map);
    playback_ = pa_stream_new(context_, "voice out", &kSpec, &map);
    record_ = pa_stream_new(context_, "voice in", &kSpec, &map);
    if (!playback_ || !record_) return false;
    pa_stream_set_state_callback(playback_, streamChanged, loop_);
    pa_stream_set_state_callback(record_, streamChanged, loop_);
    const auto u32 = static_cast<uint32_t>(-1);
    const pa_buffer_attr out{u32, static_cast<uint32_t>(bufferBytes), u32, u32, u32};
    const pa_buffer_attr in{u32, u32, u32, u32, static_cast<uint32_t>(bufferBytes)};
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(playback_, nullptr, &out, flags, nullptr, nullptr) < 0 ||
        pa_stream_connect_record(record_, nullptr, &in, flags) < 0) {
      return false;
    }
    return waitFor([&] {
      return pa_stream_get_state(playback_) == PA_STREAM_READY &&
             pa_stream_get_state(record_) == PA_STREAM_READY;
    });
  }();
  pa_threaded_mainloop_get_api(loop_)->time_free(timer);
  return ready;
}

PulseVoiceStreams::~PulseVoiceStreams() {
  if (!loop_) return;
  {
    LoopLock lock{loop_};
    std::lock_guard guard(lock);
    for (pa_stream* stream : {playback_, record_}) {
      if (!stream) continue;
      if (streamGood(stream)) pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
  }
  pa_threaded_mainloop_stop(loop_);  // joins the loop's thread
  pa_threaded_mainloop_free(loop_);
}

bool PulseVoiceStreams::failed() {
  LoopLock lock{loop_};
  std::lock_guard guard(lock);
  return pa_context_get_state(context_) != PA_CONTEXT_READY ||
         pa_stream_get_state(playback_) != PA_STREAM_READY ||
         pa_stream_get_state(record_) != PA_STREAM_READY;
}

int PulseVoiceStreams::writable() {
  LoopLock lock{loop_};
  std::lock_guard guard(lock);
  const size_t bytes = pa_stream_writable_size(playback_);
  return bytes == static_cast<size_t>(-1) ? 0 : static_cast<int>(bytes);
}

void PulseVoiceStreams::write(const char* data, int len) {
  LoopLock lock{loop_};
  std::lock_guard guard(lock);
  pa_stream_write(playback_, data, static_cast<size_t>(len), nullptr, 0, PA_SEEK_RELATIVE);
}

int PulseVoiceStreams::queued() { return std::max(0, bufferBytes_ - writable()); }

void PulseVoiceStreams::readInto(std::vector<int16_t>& samples) {
  LoopLock lock{loop_};
  std::lock_guard guard(lock);
  for (;;) {
    const size_t ready = pa_stream_readable_size(record_);
    if (ready == 0 || ready == static_cast<size_t>(-1)) return;
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(record_, &data, &bytes) < 0 || bytes == 0) return;
    if (data) {
      const auto* first = static_cast<const int16_t*>(data);
      samples.insert(samples.end(), first, first + bytes / 2);
    } else {
      samples.resize(samples.size() + bytes / 2, 0);  // a hole in the capture: silence
    }
    pa_stream_drop(record_);
  }
}

}  // namespace media

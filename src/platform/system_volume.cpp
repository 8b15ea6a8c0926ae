/*
 * Reads and sets the default output's volume through PulseAudio's asynchronous API, made
 * synchronous by turning a private main loop by hand. Both entry points put an Exchange on the
 * stack, wait for its connection, ask for the default sink's name and look that sink up; setting
 * then sends one more request. The callbacks run inside these waits, on the calling thread, and
 * write into locals of the waiting function, so calls share no state.
 */
#include "platform/system_volume.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/dlog.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
// Each wait gets this limit anew: the connection and every single request.
constexpr auto kReplyWait = std::chrono::seconds(1);

// One request-reply exchange with the sound server on a private main loop.
class Exchange {
 public:
  Exchange() : loop_(pa_mainloop_new()) {
    if (!loop_) return;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "porchlight-volume");
    if (context_ && pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      DLOG("sound server: %s", pa_strerror(pa_context_errno(context_)));
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  // The context works through the loop's API, so it has to go before the loop is freed.
  ~Exchange() {
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // A failed connection ends the wait too, instead of using up the limit; the last check tells it
  // from success.
  bool ready() {
    return context_ && runUntil([this] {
             const pa_context_state_t s = pa_context_get_state(context_);
             return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
           }) &&
           pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  // Runs the operation to its end; false when it could not start, the link broke or the
  // server took too long.
  bool finish(pa_operation* op) {
    if (!op) return false;
    const bool done = runUntil([&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    // Cancelled, the operation can no longer call back into a local of the caller that is about to
    // go.
    if (!done) pa_operation_cancel(op);
    pa_operation_unref(op);
    return ok;
  }

  pa_context* context() const { return context_; }

 private:
  template <class Done>
  bool runUntil(Done done) {
    const auto deadline = Clock::now() + kReplyWait;
    while (!done()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      if (pa_mainloop_prepare(loop_, int(left.count())) < 0 || pa_mainloop_poll(loop_) < 0 ||
          pa_mainloop_dispatch(loop_) < 0) {
        return false;
      }
      if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return done();
    }
    return true;
  }

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

struct Sink {
  QByteArray name;
  pa_cvolume volume{};
  bool found = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* out) {
  if (info && info->default_sink_name) static_cast<Sink*>(out)->name = info->default_sink_name;
}

// Called for the sink and then once more with eol set, or with a negative eol on an error. The
// operation counts as done either way, so `found` tells whether a sink came.
void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* out) {
  if (eol || !info) return;
  auto* sink = static_cast<Sink*>(out);
  sink->volume = info->volume;
  sink->found = true;
}

void onSuccess(pa_context*, int success, void* out) { *static_cast<bool*>(out) = success != 0; }

// The default output device and its volume.
std::optional<Sink> defaultSink(Exchange& exchange) {
  if (!exchange.ready()) return std::nullopt;
  Sink sink;
  if (!exchange.finish(pa_context_get_server_info(exchange.context(), onServerInfo, &sink)) ||
      sink.name.isEmpty()) {
    return std::nullopt;
  }
  if (!exchange.finish(pa_context_get_sink_info_by_name(exchange.context(), sink.name.constData(),
                                                        onSinkInfo, &sink)) ||
      !sink.found) {
    return std::nullopt;
  }
  return sink;
}

}  // namespace

std::optional<float> SystemVolume::volume() {
  Exchange exchange;
  const std::optional<Sink> sink = defaultSink(exchange);
  if (!sink) return std::nullopt;
  // The loudest channel stands for all; amplification above PA_VOLUME_NORM reads as 1.0.
  return std::min(1.0f, float(pa_cvolume_max(&sink->volume)) / float(PA_VOLUME_NORM));
}

bool SystemVolume::setVolume(float volume) {
  if (std::isnan(volume)) return false;
  Exchange exchange;
  std::optional<Sink> sink = defaultSink(exchange);
  if (!sink) return false;
  const float level = std::clamp(volume, 0.0f, 1.0f);
  // The sink was read first for its channel count. Adding 0.5 rounds to the nearest step: 0.3 of
  // 65536 is 19660.8 and is sent as 19661.
  pa_cvolume_set(&sink->volume, sink->volume.channels,
                 pa_volume_t(level * float(PA_VOLUME_NORM) + 0.5f));
  bool changed = false;
  // A refused change still completes its operation; only the callback's flag shows the refusal.
  return exchange.finish(pa_context_set_sink_volume_by_name(
             exchange.context(), sink->name.constData(), &sink->volume, onSuccess, &changed)) &&
         changed;
}

}  // namespace platform

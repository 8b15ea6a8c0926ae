/*
 * Runs a libpulse context on its own loop thread and reduces its progress to three states the
 * owner polls. open() only begins the attempt; the streams are opened later, inside state(), so
 * nothing gets past connecting unless the owner keeps asking. The destructor undoes whatever part
 * of the setup was reached, which is why open() can return early at each step.
 */
#include "media/pulse_connection.h"

#include <algorithm>
#include <mutex>

namespace media {

std::unique_ptr<PulseConnection> PulseConnection::open(const char* name, OpenStreams openStreams) {
  std::unique_ptr<PulseConnection> connection(new PulseConnection);
  connection->openStreams_ = std::move(openStreams);
  connection->loop_ = pa_threaded_mainloop_new();
  if (!connection->loop_) return nullptr;
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), name);
  if (!connection->context_) return nullptr;
  connection->beganUs_ = pa_rtclock_now();
  // Before the loop runs, nothing else touches the context.
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return nullptr;
  if (pa_threaded_mainloop_start(connection->loop_) < 0) return nullptr;
  return connection;
}

PulseConnection::~PulseConnection() {
  if (!loop_) return;
  if (context_) {
    std::lock_guard guard(*this);
    for (pa_stream* stream : streams_) {
      if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    pa_context_disconnect(context_);
  }
  // The guard's scope has to end before this: stopping waits for the loop's thread, which needs
  // the same lock to finish.
  pa_threaded_mainloop_stop(loop_);  // joins the loop's thread
  if (context_) pa_context_unref(context_);
  pa_threaded_mainloop_free(loop_);
}

PulseConnection::State PulseConnection::state() {
  std::lock_guard guard(*this);
  if (openStreams_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
    streams_ = openStreams_(context_);
    streamsRefused_ = streams_.empty();
    openStreams_ = nullptr;
  }
  // A stream not yet connected does not count as good, so the owner's callback must connect its
  // streams before handing them over.
  const auto good = [](pa_stream* stream) {
    return PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
  };
  const auto ready = [](pa_stream* stream) {
    return pa_stream_get_state(stream) == PA_STREAM_READY;
  };
  if (streamsRefused_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
      !std::all_of(streams_.begin(), streams_.end(), good)) {
    return State::Failed;
  }
  // Until the streams are opened the list is empty and all_of would hold for it, which would pass
  // for Ready.
  if (!streams_.empty() && std::all_of(streams_.begin(), streams_.end(), ready))
    return State::Ready;
  return pa_rtclock_now() - beganUs_ > kReadyWithinUs ? State::Failed : State::Connecting;
}

void PulseConnection::lock() { pa_threaded_mainloop_lock(loop_); }

void PulseConnection::unlock() { pa_threaded_mainloop_unlock(loop_); }

}  // namespace media

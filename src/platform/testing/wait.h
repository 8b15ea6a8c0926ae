#pragma once

#include <functional>

namespace platform::testing {

// Runs the main event loop until `done` holds or `timeoutMs` passes; returns `done()`.
// The timeout is only a guard against a hung test, never a speed check; under the thread
// sanitizer every timeout here is three times as long (see wait.cpp).
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Waits for `done` on the calling thread without running the main event loop, so that work
// handed to main meanwhile stays queued there; returns `done()`. Any thread.
bool waitOffMain(const std::function<bool()>& done, int timeoutMs = 20000);

// Runs the main event loop until everything handed to the main queue or posted to main before
// this call has run, deferred deletions included; false if that takes `timeoutMs`.
[[nodiscard]] bool drainMainQueue(int timeoutMs = 20000);

// Runs the main event loop for `ms` in which the test shows that nothing happens. The call
// names what it guards: a timer or delay, which `ms` is at least three times, or a hop over
// loopback, which takes far less.
void quietFor(int ms);

// Runs the main event loop for `ms` between two simulated touch events, as time passes between
// the moves of a real finger. It waits for nothing.
void fingerPause(int ms);

// A temporary PORCHLIGHT_HOME for the test process, removed at exit.
void useTemporaryHome();

// Ends the test process with the tests' result (it never returns), skipping the exit teardown of
// global objects (see wait.cpp). The leak check still runs, and a thread sanitizer run that
// reported still fails.
int endTestRun(int result);

}  // namespace platform::testing

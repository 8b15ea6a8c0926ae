#pragma once

#include <functional>

namespace platform::testing {

// Runs the main event loop until `done` holds or `timeoutMs` passes; returns `done()`.
// The timeout is only a guard against a hung test, never a speed check.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Runs the main event loop for about `ms` milliseconds.
void spinFor(int ms);

// A temporary PORCHLIGHT_HOME for the test process, removed at exit.
void useTemporaryHome();

// Returns the tests' result for main to return. A process connected to the sound server ends
// here instead, skipping the teardown of Qt's global objects: Qt 6.4's PulseAudio engine
// disconnects then without its main loop's lock, which now and then crashes a process whose
// tests all passed. The leak check still runs.
int endTestRun(int result);

}  // namespace platform::testing

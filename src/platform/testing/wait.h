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

}  // namespace platform::testing

#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace platform::testing {

// Runs the current test case again in a child process of this test program, with the given
// environment variables set over this process's, and expects the child to pass (its output
// shows when it does not). For a case that needs a setting read only at a process's start.
void rerunCurrentTestWith(const std::vector<std::pair<QString, QString>>& variables);

}  // namespace platform::testing

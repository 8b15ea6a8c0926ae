#pragma once

#include <functional>

namespace platform {

// Runs work that only calls Qt and touches nothing of ours, in a call frame of its own. Qt hands
// some of its data between its threads with locks and atomics the thread sanitizer cannot see;
// scripts/tsan.supp names this function for them, so a report from inside it is Qt's, not ours.
void runQtOnly(const std::function<void()>& work);

}  // namespace platform

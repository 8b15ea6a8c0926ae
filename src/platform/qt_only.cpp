/*
 * Runs the work at once, on the caller's thread.
 */
#include "platform/qt_only.h"

namespace platform {

void runQtOnly(const std::function<void()>& work) { work(); }

}  // namespace platform

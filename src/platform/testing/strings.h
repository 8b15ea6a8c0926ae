#pragma once

#include <QString>

#include "platform/strings.h"

namespace platform::testing {

// A text of the app's string table, as the screens show it.
inline QString t(const char* key) { return platform::Strings::get(key); }

}  // namespace platform::testing

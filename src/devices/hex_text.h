#pragma once

#include <QString>
#include <cstdint>

namespace devices {

// The hex-text fields of door-lock events. Each digit weighs by its place in the whole text, and
// the walk stops at the first character that is not a hex digit, keeping what it has: "1x"
// reads 0x10. Digits weighing 16^16 or more (a 17th digit from the right) add nothing. An
// absent or empty text reads 0.
uint64_t numberWithHexString(const QString& text);

}  // namespace devices

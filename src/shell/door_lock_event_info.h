#pragma once

#include <QString>
#include <cstdint>

// The small record a door-lock event carries: strict Base64 of a JSON object whose
// "event_type" and "content" are hex texts. Anything that is not such an object (absent, not
// Base64, not JSON, not an object) reads as an object without fields, and a field of the wrong
// type as absent: every value 0.
struct DoorLockEventInfo {
  uint8_t eventType = 0;
  uint8_t content = 0;
  int64_t userId = 0;

  static DoorLockEventInfo decode(const QString& base64);
};

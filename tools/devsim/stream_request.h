#pragma once

#include <cstdint>

namespace devsim {

// What an app's session asks of the device's stream: the live picture (20), a recording from
// beginUs to endUs (118), or nothing more (21, 120, or the session's end).
struct StreamRequest {
  enum Kind { Live, Playback, Stop };
  Kind kind = Live;
  uint64_t beginUs = 0;  // microseconds since 1970, for a playback
  uint64_t endUs = 0;
};

}  // namespace devsim

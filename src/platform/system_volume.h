#pragma once

#include <optional>

namespace platform {

// The system output volume: the sound server's default output device, read and set as one
// level for all its channels. Each call talks to the server on its own short connection, so
// it is safe from any thread; it blocks for at most a second when the server does not answer.
class SystemVolume {
 public:
  // 0.0 to 1.0 (1.0 is the device's normal full level); nothing when there is no server or no
  // default output.
  static std::optional<float> volume();
  // Clamped to 0.0 to 1.0. False for NaN and when the server, the device or the change failed.
  static bool setVolume(float volume);
};

}  // namespace platform

#pragma once

namespace live {

// The system output volume as the live picture's volume pan reads and sets it. Class
// operations only; main thread.
class VolumeView {
 public:
  VolumeView() = delete;

  // 0.0 to 1.0; 0.0 when the sound server cannot be asked.
  static float getVolume();
  // Makes the system output volume v; nothing changes when the sound server refuses.
  static void setSysVolumWith(float v);
};

}  // namespace live

#pragma once

#include "live/live_video_view.h"

namespace live {

// What the video area's pans change on a real screen: the system output volume, the key
// window's brightness and the process's one brightness overlay.
class SystemFaders : public LiveVideoView::Faders {
 public:
  float getVolume() override;
  void setSysVolumWith(float volume) override;
  float screenBrightness() override;
  void setScreenBrightness(float brightness) override;
  QWidget* brightnessView() override;
  void setBrightness(int64_t level) override;
};

}  // namespace live

/*
 * Forwards the video area's volume and brightness requests to the system volume, the screen and
 * the shared brightness overlay, keeping no state of its own.
 */
#include "live/system_faders.h"

#include "live/brightness_view.h"
#include "live/volume_view.h"
#include "platform/ui/screen.h"

namespace live {

float SystemFaders::getVolume() { return VolumeView::getVolume(); }

void SystemFaders::setSysVolumWith(float volume) { VolumeView::setSysVolumWith(volume); }

// The screen's value is converted to the float that Faders uses.
float SystemFaders::screenBrightness() { return static_cast<float>(ui::Screen::brightness()); }

void SystemFaders::setScreenBrightness(float brightness) { ui::Screen::setBrightness(brightness); }

QWidget* SystemFaders::brightnessView() { return BrightnessView::instance(); }

void SystemFaders::setBrightness(int64_t level) {
  BrightnessView::instance()->setBrightness(level);
}

}  // namespace live

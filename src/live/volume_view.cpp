/*
 * Passes the system volume through to the platform layer, where a failed read becomes 0.0 and a
 * failed write leaves only a log line.
 */
#include "live/volume_view.h"

#include "platform/dlog.h"
#include "platform/system_volume.h"

namespace live {

float VolumeView::getVolume() {
  const std::optional<float> volume = platform::SystemVolume::volume();
  if (!volume) DLOG("system volume unreadable");
  return volume.value_or(0.0f);
}

void VolumeView::setSysVolumWith(float v) {
  if (!platform::SystemVolume::setVolume(v)) DLOG("system volume not set to %f", double(v));
}

}  // namespace live

#pragma once

#include <cstdint>

#include "link/recording_info.h"

namespace devices {

// One recording of a device in the history-playback list.
struct VideoModel {
  int32_t startTime = 0;  // seconds since the local midnight of its day
  int32_t endTime = 0;
  devlink::FH61RecM_RECINFO_t recinfo{};
};

}  // namespace devices

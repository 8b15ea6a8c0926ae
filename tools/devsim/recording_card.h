#pragma once

#include <cstdint>
#include <vector>

#include "link/recording_info.h"

namespace devsim {

// Cards of recordings for the simulated devices. Times are microseconds since 1970.

// `count` recordings of `lengthUs` each, the first beginning at `firstUs`, one every
// `everyUs`, in time order.
std::vector<devlink::FH61RecM_RECINFO_t> recordingsEvery(uint64_t firstUs, int count,
                                                         uint64_t everyUs, uint64_t lengthUs);

// The demo's card at `nowUs`: a three-minute recording every half hour over the two days before
// it, the last one still running (it ends a minute after `nowUs`).
std::vector<devlink::FH61RecM_RECINFO_t> demoRecordings(uint64_t nowUs);

}  // namespace devsim

/*
 * Builds lists of evenly spaced recordings; the demo card uses the same generator, with its start
 * counted back from the current time.
 */
#include "recording_card.h"

namespace devsim {
namespace {

constexpr uint64_t kMinute = 60'000'000;
// The size a recording of that length has on the card, at about 1 Mbit/s.
constexpr uint64_t kBytesPerSecond = 125'000;

}  // namespace

std::vector<devlink::FH61RecM_RECINFO_t> recordingsEvery(uint64_t firstUs, int count,
                                                         uint64_t everyUs, uint64_t lengthUs) {
  std::vector<devlink::FH61RecM_RECINFO_t> card;
  for (int i = 0; i < count; ++i) {
    const uint64_t begin = firstUs + uint64_t(i) * everyUs;
    // The division comes first, so only whole seconds count: 180 s gives 22,500,000 bytes, and 1.5
    // s counts as 1 s.
    card.push_back({begin, begin + lengthUs, lengthUs / 1'000'000 * kBytesPerSecond, 0});
  }
  return card;
}

std::vector<devlink::FH61RecM_RECINFO_t> demoRecordings(uint64_t nowUs) {
  constexpr int kRecordings = 2 * 48;
  const uint64_t lastBegin = nowUs - 2 * kMinute;
  // The first of the 96 recordings begins 95 half hours before the last, 2,852 minutes before
  // nowUs; a smaller nowUs would wrap around.
  return recordingsEvery(lastBegin - uint64_t(kRecordings - 1) * 30 * kMinute, kRecordings,
                         30 * kMinute, 3 * kMinute);
}

}  // namespace devsim

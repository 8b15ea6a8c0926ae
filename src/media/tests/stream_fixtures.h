#pragma once

#include <cstdint>
#include <vector>

#include "test_pattern_encoder.h"

namespace media::testing {

// The first count frames of the simulated device's stream at the given size.
inline std::vector<devsim::EncodedFrame> encodedFrames(int width, int height, int count) {
  devsim::TestPatternEncoder encoder({width, height, 15, 2, 1'700'000'000'000'000});
  std::vector<devsim::EncodedFrame> frames;
  for (int i = 0; i < count; ++i) frames.push_back(encoder.next());
  return frames;
}

// Offsets of the NAL units (the byte after each start code) in an H.264 byte stream.
inline std::vector<size_t> nalUnitOffsets(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) offsets.push_back(i + 3);
  }
  return offsets;
}

}  // namespace media::testing

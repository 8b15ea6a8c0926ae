#pragma once

#include <cstdint>
#include <vector>

namespace media {

// A block of interleaved 16-bit PCM with its format and its time.
struct AudioSampleBuffer {
  int sampleRate = 8000;
  int channels = 1;
  std::vector<int16_t> samples;
  int64_t presentationTimeUs = 0;

  int frames() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
};

}  // namespace media

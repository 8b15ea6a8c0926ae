#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace media::testing {

inline std::vector<int16_t> tone(int samples, double hz = 440.0, int rate = 8000,
                                 double amplitude = 8000.0, int64_t from = 0) {
  std::vector<int16_t> pcm(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    pcm[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * double(from + i) / rate));
  }
  return pcm;
}

inline double rms(const int16_t* pcm, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += double(pcm[i]) * pcm[i];
  return n ? std::sqrt(sum / double(n)) : 0.0;
}

// The same sound on both channels, interleaved.
inline std::vector<int16_t> stereo(const std::vector<int16_t>& mono) {
  std::vector<int16_t> both;
  both.reserve(mono.size() * 2);
  for (int16_t s : mono) {
    both.push_back(s);
    both.push_back(s);
  }
  return both;
}

// The amplitude of the `hz` component of pcm, from its discrete Fourier term.
inline double toneAmplitude(const int16_t* pcm, size_t n, double hz, int rate = 8000) {
  double re = 0, im = 0;
  for (size_t i = 0; i < n; ++i) {
    re += pcm[i] * std::cos(2 * M_PI * hz * double(i) / rate);
    im -= pcm[i] * std::sin(2 * M_PI * hz * double(i) / rate);
  }
  return n ? 2 * std::hypot(re, im) / double(n) : 0.0;
}

// The shortest run of windows with almost no energy inside [from, to): a gap in a tone.
inline size_t longestQuietRun(const std::vector<int16_t>& pcm, size_t from, size_t to,
                              size_t window = 40, double quiet = 500.0) {
  size_t longest = 0, run = 0;
  for (size_t at = from; at + window <= to; at += window) {
    if (rms(pcm.data() + at, window) < quiet) {
      run += window;
      longest = std::max(longest, run);
    } else {
      run = 0;
    }
  }
  return longest;
}

}  // namespace media::testing

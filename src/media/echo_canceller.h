#pragma once

#include <cstdint>
#include <memory>

namespace webrtc {
class AudioProcessing;
}

namespace media {

// Acoustic echo cancellation for 8 kHz mono voice in 10 ms frames: what is played is analysed,
// then the echo of it is taken out of what the microphone captures. The delay between the two
// is found by the canceller itself; the reported one is a starting hint.
class EchoCanceller {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kFrameSamples = 80;  // 10 ms

  EchoCanceller();
  ~EchoCanceller();
  EchoCanceller(const EchoCanceller&) = delete;
  EchoCanceller& operator=(const EchoCanceller&) = delete;

  bool isAvailable() const { return processing_ != nullptr; }
  // Both take whole frames; other lengths pass through untouched.
  void analyzeRender(const int16_t* samples, int count);
  void processCapture(int16_t* samples, int count, int delayMs);

 private:
  std::unique_ptr<webrtc::AudioProcessing> processing_;
};

}  // namespace media

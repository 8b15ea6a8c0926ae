#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devsim {

// A simulated device's microphone: a steady 440 Hz tone as G.711 A-law at 8 kHz, in blocks as
// the device sends them. One producer.
class DeviceSound {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kToneHz = 440;
  static constexpr size_t kBlockBytes = 320;  // 40 ms
  // The head before the sound of a raw datagram: device message header, block head and frame
  // information.
  static constexpr size_t kRawHead = 8 + 12 + 28;

  // The next `samples` samples, one A-law byte each, continuing the tone.
  std::vector<uint8_t> nextBlock(size_t samples = kBlockBytes);

  // One sound block as a raw-channel datagram: the 48-byte head, then the A-law bytes.
  static std::vector<uint8_t> rawDatagram(const std::vector<uint8_t>& block, uint64_t timeUs);

 private:
  uint64_t sample_ = 0;
};

}  // namespace devsim

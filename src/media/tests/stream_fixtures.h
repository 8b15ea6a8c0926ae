#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "frame_stream_writer.h"
#include "media/device_process_door_bell_data.h"
#include "test_pattern_encoder.h"
#include "wire/command.h"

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

// The frames as a device sends them: blocks of at most 8,000 data bytes in messages of at most
// 4,000 payload bytes.
inline std::vector<uint8_t> deviceMessages(const std::vector<devsim::EncodedFrame>& frames) {
  devsim::FrameStreamWriter writer(8000);
  std::vector<uint8_t> stream;
  for (const auto& f : frames) {
    writer.appendVideoFrame(stream, f.bytes.data(), f.bytes.size(), f.keyFrame, f.timeUs);
  }
  return devsim::FrameStreamWriter::toMessages(stream, 4000, devlink::CommandCodeRelayH264Frame);
}

// What a read loop does: reads of at most 1,400 bytes at random cuts, gathered until a whole
// message is held, each message handed to the parser.
inline void feedInReads(DeviceProcessDoorBellData& parser, const std::vector<uint8_t>& messages,
                        unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> held;
  for (size_t at = 0; at < messages.size();) {
    const size_t n = std::min<size_t>(messages.size() - at,
                                      std::uniform_int_distribution<size_t>(1, 1400)(random));
    held.insert(held.end(), messages.begin() + static_cast<long>(at),
                messages.begin() + static_cast<long>(at + n));
    at += n;
    while (held.size() >= devlink::Command::kSize) {
      const auto cmd = devlink::Command::decode(
          std::span<const uint8_t, devlink::Command::kSize>(held.data(), devlink::Command::kSize));
      const size_t whole = devlink::Command::kSize + static_cast<size_t>(cmd.len);
      if (held.size() < whole) break;
      parser.handleFrameStream(&cmd, held.data() + devlink::Command::kSize);
      held.erase(held.begin(), held.begin() + static_cast<long>(whole));
    }
  }
}

}  // namespace media::testing

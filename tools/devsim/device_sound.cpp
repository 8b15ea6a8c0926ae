/*
 * Makes a sine tone, encodes it as A-law and wraps blocks for the raw channel. The sample counter
 * carries over between calls, so successive blocks join in phase.
 */
#include "device_sound.h"

#include <cmath>
#include <numbers>

#include "device_video_stream.h"
#include "frame_stream_writer.h"
#include "media/g711.h"
#include "wire/command.h"

namespace devsim {

std::vector<uint8_t> DeviceSound::nextBlock(size_t samples) {
  std::vector<short> pcm(samples);
  for (auto& s : pcm) {
    // 8000 samples hold exactly 440 cycles, so wrapping there is seamless and keeps the sine's
    // argument small.
    const double phase =
        2 * std::numbers::pi * kToneHz * static_cast<double>(sample_++ % kSampleRate) / kSampleRate;
    s = static_cast<short>(8000 * std::sin(phase));
  }
  std::vector<uint8_t> alaw(samples);
  media::G711Encoder(pcm.data(), reinterpret_cast<char*>(alaw.data()), static_cast<int>(samples),
                     0);
  return alaw;
}

std::vector<uint8_t> DeviceSound::rawDatagram(const std::vector<uint8_t>& block, uint64_t timeUs) {
  std::vector<uint8_t> blocks;
  FrameStreamWriter().appendAudioBlock(blocks, block.data(), block.size(), timeUs);
  return devlink::encodeMessage(static_cast<uint16_t>(DeviceVideoStream::kStreamCode), blocks);
}

}  // namespace devsim

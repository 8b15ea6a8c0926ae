/*
 * Turns test-pattern frames into what the device sends. Both frame calls draw on nextFrame, which
 * makes an encoder when none is held and advances the clock they share. The P2P call then wraps
 * the frame in frame-stream blocks and cuts these into messages; the relay call passes the encoded
 * bytes on whole.
 */
#include "device_video_stream.h"

#include <algorithm>
#include <chrono>

#include "wire/command.h"

namespace devsim {

// The header writes the code as a plain 3; the build stops here if the wire constant differs.
static_assert(DeviceVideoStream::kStreamCode == devlink::CommandCodeRelayH264Frame);

DeviceVideoStream::DeviceVideoStream(int resolution, uint64_t startTimeUs)
    : resolution_(resolution == 2 ? 2 : 1), nextTimeUs_(startTimeUs) {
  // Zero stands for the current time.
  if (!nextTimeUs_) {
    nextTimeUs_ = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
  }
}

void DeviceVideoStream::setResolution(int resolution) {
  resolution_ = resolution == 2 ? 2 : 1;
  // nextTimeUs_ is kept, so the new encoder carries on where the old one's clock stopped.
  encoder_.reset();
}

EncodedFrame DeviceVideoStream::nextFrame() {
  if (!encoder_) {
    TestPatternEncoder::Options options;
    options.width = resolution_ == 2 ? 1280 : 640;
    options.height = resolution_ == 2 ? 720 : 360;
    options.fps = kFps;
    options.startTimeUs = nextTimeUs_;
    encoder_ = std::make_unique<TestPatternEncoder>(options);
    encoded_ = 0;
  }
  // Times are counted from the encoder's start, 66,666, 133,333 and 200,000 µs after it; adding
  // 66,666 each time would be 10 µs short after 15 frames.
  EncodedFrame frame = encoder_->next();
  // As the encoder counts, so that a window's end is met exactly.
  nextTimeUs_ = encoder_->options().startTimeUs + ++encoded_ * 1'000'000 / kFps;
  return frame;
}

std::vector<DeviceMessage> DeviceVideoStream::nextStreamMessages(size_t maxPayload) {
  const EncodedFrame frame = nextFrame();
  std::vector<uint8_t> blocks;
  writer_.appendVideoFrame(blocks, frame.bytes.data(), frame.bytes.size(), frame.keyFrame,
                           frame.timeUs);
  return toStreamMessages(blocks, maxPayload);
}

std::vector<DeviceMessage> DeviceVideoStream::soundMessages(const std::vector<uint8_t>& block,
                                                            uint64_t timeUs, size_t maxPayload) {
  std::vector<uint8_t> blocks;
  FrameStreamWriter().appendAudioBlock(blocks, block.data(), block.size(), timeUs);
  return toStreamMessages(blocks, maxPayload);
}

std::vector<DeviceMessage> DeviceVideoStream::toStreamMessages(const std::vector<uint8_t>& blocks,
                                                               size_t maxPayload) {
  std::vector<DeviceMessage> messages;
  // maxPayload must be above zero, as it is the step. 3,000 bytes at 1,392 give messages of 1,392,
  // 1,392 and 216; empty input gives none.
  for (size_t at = 0; at < blocks.size(); at += maxPayload) {
    const auto begin = blocks.begin() + static_cast<long>(at);
    const auto end = blocks.begin() + static_cast<long>(std::min(blocks.size(), at + maxPayload));
    messages.push_back({kStreamCode, std::vector<uint8_t>(begin, end)});
  }
  return messages;
}

DeviceMessage DeviceVideoStream::nextRelayFrame() {
  EncodedFrame frame = nextFrame();
  return {
      frame.keyFrame ? devlink::CommandCodeRelayH264KeyFrame : devlink::CommandCodeRelayH264Frame,
      std::move(frame.bytes)};
}

}  // namespace devsim

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devsim {

// Writes the device frame stream as a device sends it: every frame as blocks of a 12-byte
// head, the 28-byte frame information on the last (or only) block, then the data; the stream
// cut into device messages (8-byte header, then the payload).
class FrameStreamWriter {
 public:
  static constexpr uint8_t kKindVideo = 0xA2;
  static constexpr uint8_t kKindKeyFrame = 0xA1;
  static constexpr uint8_t kKindAudio = 0xA4;

  // maxBlockData: the most data bytes in one block; a larger frame goes as a first block,
  // middle blocks and a last block.
  explicit FrameStreamWriter(size_t maxBlockData = 64 * 1024) : maxBlockData_(maxBlockData) {}

  void appendVideoFrame(std::vector<uint8_t>& stream, const uint8_t* data, size_t len,
                        bool keyFrame, uint64_t timeUs) const;
  void appendAudioBlock(std::vector<uint8_t>& stream, const uint8_t* data, size_t len,
                        uint64_t timeUs) const;

  // One block's head; exposed so tests can write damaged ones.
  static void appendHead(std::vector<uint8_t>& stream, uint8_t kind, uint8_t blockFlag,
                         uint32_t blockLen);
  static void appendInfo(std::vector<uint8_t>& stream, uint64_t timeUs, int32_t frameLen);

  // The stream as device messages of code cmd, each payload at most maxPayload bytes.
  static std::vector<uint8_t> toMessages(const std::vector<uint8_t>& stream, size_t maxPayload,
                                         uint16_t cmd);

 private:
  size_t maxBlockData_;
};

}  // namespace devsim

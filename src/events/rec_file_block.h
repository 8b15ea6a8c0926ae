#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace events {

// The 36-byte head of one clip block, little-endian, no gaps; the data follows it.
struct RecFileBlockHead {
  static constexpr std::size_t kSize = 36;
  static constexpr uint8_t kFlagMp4 = 0xA1;
  static constexpr uint8_t kFlagMov = 0xA4;

  uint8_t flag = 0;
  uint64_t beginTime = 0;
  uint64_t endTime = 0;
  uint32_t file_size = 0;
  uint32_t cur_size = 0;
  uint32_t block_num = 0;
  uint8_t block_flag = 0;  // non-zero: more blocks follow

  static RecFileBlockHead decode(std::span<const uint8_t, kSize> bytes);
  void encode(uint8_t* out) const;
};

// One block as either road delivers it.
struct RecFileBlock {
  RecFileBlockHead head;
  std::span<const uint8_t> data;

  // A relay 127 body: the head and its data. Nothing for a body shorter than a head.
  static std::optional<RecFileBlock> fromRelayBody(std::span<const uint8_t> body);
  // A whole P2P stream message: the 8-byte header, whose len must count exactly the bytes
  // after it, then a head. Nothing for any other message.
  static std::optional<RecFileBlock> fromP2PMessage(std::span<const uint8_t> message);
};

}  // namespace events

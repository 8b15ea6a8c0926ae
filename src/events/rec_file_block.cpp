/*
 * Converts the head of a clip block to and from its wire bytes, and splits a received buffer into
 * head and data. fromP2PMessage checks and strips the command header, then passes the rest to
 * fromRelayBody, so both share one decoder. The resulting data span points into the caller's
 * buffer, which must outlive the block.
 */
#include "rec_file_block.h"

#include "wire/command.h"
#include "wire/little_endian.h"

namespace events {

using devlink::getLittleEndian;
using devlink::putLittleEndian;

RecFileBlockHead RecFileBlockHead::decode(std::span<const uint8_t, kSize> bytes) {
  const uint8_t* in = bytes.data();
  RecFileBlockHead head;
  head.flag = in[3];
  head.beginTime = getLittleEndian<uint64_t>(in + 4);
  head.endTime = getLittleEndian<uint64_t>(in + 12);
  head.file_size = getLittleEndian<uint32_t>(in + 20);
  head.cur_size = getLittleEndian<uint32_t>(in + 24);
  head.block_num = getLittleEndian<uint32_t>(in + 28);
  head.block_flag = in[32];
  return head;
}

void RecFileBlockHead::encode(uint8_t* out) const {
  // Bytes 0 to 2 and 33 to 35 belong to no field and stay zero; out needs room for kSize bytes.
  for (std::size_t i = 0; i < kSize; ++i) out[i] = 0;
  out[3] = flag;
  putLittleEndian(out + 4, beginTime);
  putLittleEndian(out + 12, endTime);
  putLittleEndian(out + 20, file_size);
  putLittleEndian(out + 24, cur_size);
  putLittleEndian(out + 28, block_num);
  out[32] = block_flag;
}

std::optional<RecFileBlock> RecFileBlock::fromRelayBody(std::span<const uint8_t> body) {
  if (body.size() < RecFileBlockHead::kSize) return std::nullopt;
  return RecFileBlock{RecFileBlockHead::decode(body.first<RecFileBlockHead::kSize>()),
                      body.subspan(RecFileBlockHead::kSize)};
}

std::optional<RecFileBlock> RecFileBlock::fromP2PMessage(std::span<const uint8_t> message) {
  constexpr std::size_t header = devlink::Command::kSize;
  if (message.size() < header + RecFileBlockHead::kSize) return std::nullopt;
  const auto len = getLittleEndian<int32_t>(message.data() + 4);
  // The sign is tested before the cast, which would turn a negative length into a huge one. With
  // an 8-byte header, a 50-byte message must state 42, leaving 6 data bytes after the head.
  if (len < 0 || static_cast<std::size_t>(len) != message.size() - header) return std::nullopt;
  return fromRelayBody(message.subspan(header));
}

}  // namespace events

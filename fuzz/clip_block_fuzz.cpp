// Both roads' clip blocks: a relay 127 body, and a whole P2P stream message whose len the
// device may get wrong. Whatever the bytes, a block's data lies inside them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "events/rec_file_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  volatile unsigned sum = 0;
  for (const auto& block :
       {events::RecFileBlock::fromRelayBody(bytes), events::RecFileBlock::fromP2PMessage(bytes)}) {
    if (!block) continue;
    if (block->data.data() < data || block->data.data() + block->data.size() > data + size)
      __builtin_trap();
    for (uint8_t b : block->data) sum = sum + b;
    sum = sum + block->head.file_size + block->head.flag;
  }
  return 0;
}

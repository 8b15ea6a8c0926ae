// A simulated device decodes whatever datagram lengths reach its port.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "length_decoder.h"

// Turns each little-endian byte pair into a length, feeding them one by one and then decoding the
// same list at once; an odd last byte is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  devsim::LengthDecoder decoder;
  std::vector<uint32_t> lengths;
  for (size_t i = 0; i + 1 < size; i += 2) {
    // Masking the high byte keeps lengths within 0 to 2047: bytes 0x34 0x12 give 0x234.
    const uint32_t length = uint32_t(data[i]) | uint32_t(data[i + 1] & 0x07) << 8;
    decoder.feed(length);
    lengths.push_back(length);
  }
  (void)decoder.result();
  (void)devsim::LengthDecoder::decodeField(lengths);
  return 0;
}

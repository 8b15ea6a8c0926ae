#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

// One NAL unit inside an H.264 byte stream, without its start code.
struct NalUnit {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int type() const { return size ? data[0] & 0x1F : -1; }
};

// The units of a byte stream, with 3- or 4-byte start codes. Bytes before the first start code
// are one unit of their own (a frame that carries none is still written).
std::vector<NalUnit> splitAnnexB(const uint8_t* bytes, size_t size);

}  // namespace media

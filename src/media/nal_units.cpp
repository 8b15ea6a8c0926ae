#include "media/nal_units.h"

namespace media {

std::vector<NalUnit> splitAnnexB(const uint8_t* bytes, size_t size) {
  std::vector<NalUnit> units;
  size_t start = 0;  // first byte of the unit being gathered
  size_t i = 0;
  while (i + 3 <= size) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
      // A 4-byte start code is a zero byte before a 3-byte one.
      size_t end = (i > start && bytes[i - 1] == 0) ? i - 1 : i;
      if (end > start) units.push_back({bytes + start, end - start});
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  if (size > start) units.push_back({bytes + start, size - start});
  return units;
}

}  // namespace media

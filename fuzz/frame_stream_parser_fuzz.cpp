// The device frame stream comes from the network; any bytes, cut anywhere, must be survived.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "media/device_process_door_bell_data.h"

namespace {

constexpr size_t kPiecesRead = 3 * media::DeviceProcessDoorBellData::kFrameBufferSize;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static media::DeviceProcessDoorBellData* parser = [] {
    auto* p = new media::DeviceProcessDoorBellData;
    p->m_frameCallback = [](const unsigned char* bytes, int length, int type) {
      if (length < 0 ||
          static_cast<size_t>(length) > media::DeviceProcessDoorBellData::kMaxFrameData) {
        std::abort();
      }
      volatile unsigned sum = 0;  // touch every byte handed on, and a video frame's time
      for (int i = 0; i < length; ++i) sum = sum + bytes[i];
      if (type == 0) sum = sum + static_cast<unsigned>(media::frameTimeAfter(bytes, length));
    };
    return p;
  }();
  parser->clear();
  parser->m_hasKeyFrame = 0;
  if (size == 0) return 0;
  // The first byte picks the size of the pieces the rest arrives in, as reads would cut it;
  // 255 hands the rest over at once, as one message larger than the parser's room. Pieces read
  // no more than a few of the largest blocks: past that, small pieces only repeat themselves.
  const size_t piece = data[0] == 255 ? size : 1 + data[0] * 7u;
  if (data[0] != 255) size = std::min(size, kPiecesRead);
  for (size_t at = 1; at < size; at += piece) {
    const size_t n = size - at < piece ? size - at : piece;
    const int result = parser->handleFrameStream(data + at, n);
    if (result != 0 && result != -1) std::abort();
  }
  if (parser->bytesHeld() > media::DeviceProcessDoorBellData::kAssemblySize) std::abort();
  return 0;
}

// The device's H.264 frames are decoded into the picture buffer at the size the stream gives:
// any width and height, larger than the buffer or odd, must be stored inside it.
#include <cstddef>
#include <cstdint>

#include "media/h264_decoder.h"
#include "media/nal_units.h"
#include "media/yuv_picture_buffer.h"

namespace {

// The live view's buffer, and a small one that every picture but the tiniest is scaled into.
media::YuvPictureBuffer live;
media::YuvPictureBuffer small(96, 64);

void checkStored(const media::YuvPictureBuffer& buffer, int width, int height) {
  const media::YuvPlaneLayout layout{width, height};
  if (!buffer.fits(width, height) || layout.totalSize() > buffer.capacity()) __builtin_trap();
}

// Made and opened once, as the app's are: one stream follows another through the same decoder,
// with its pictures, sizes and scaler kept from the one before.
struct Decoders {
  media::QvH264Decoder live;
  media::QvH264Decoder scaled;
  media::H264Decoder playback;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Decoders* decoders = new Decoders;
  int width = 0, height = 0, keyFrame = 0;
  // The input cut into frames as the device sends them: each ends with its picture's slice.
  const uint8_t* frame = data;
  for (const auto& unit : media::splitAnnexB(data, size)) {
    if (unit.type() != 1 && unit.type() != 5) continue;
    const int len = int(unit.data + unit.size - frame);
    if (decoders->live.decodeH264Data(frame, &live, width, height, len, 1, keyFrame))
      checkStored(live, width, height);
    if (decoders->scaled.decodeH264Data(frame, &small, width, height, len, 1, keyFrame))
      checkStored(small, width, height);
    frame = unit.data + unit.size;
  }
  if (decoders->playback.decodeH264Data(data, &live, width, height, int(size), 0))
    checkStored(live, width, height);
  return 0;
}

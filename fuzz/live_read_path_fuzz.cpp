// What the live view reads from the P2P stream channel comes from the network: KCP messages of
// any bytes, a device message spanning several of them or claiming any length, must be cut,
// parsed and handed to the video ring and the sound path without harm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "live/session/live_stream_reader.h"
#include "media/device_av_buffer.h"
#include "media/device_process_door_bell_data.h"
#include "media/g711.h"

namespace {

struct ReadPath {
  live::LiveStreamReader reader;
  media::DeviceProcessDoorBellData parser;
  media::DeviceAVBufferEx ring;
  bool dropUntilKeyFrame = false;

  ReadPath() {
    media::initBufferEx(&ring);
    parser.m_frameCallback = [this](const unsigned char* bytes, int length, int type) {
      if (length < 0) std::abort();
      if (type == 0) {
        // As the read loop does once the display loop has ended: drop, then up to a key frame.
        if (dropUntilKeyFrame && !live::isH264KeyFrame(bytes, size_t(length))) return;
        const uint64_t time = media::frameTimeAfter(bytes, length);
        dropUntilKeyFrame =
            media::insertOneFrameEx(&ring, reinterpret_cast<const char*>(bytes), length, time) < 0;
      } else if (type == 1) {
        std::vector<int16_t> pcm(size_t(length) + 1);
        media::G711Decoder(pcm.data(), reinterpret_cast<const char*>(bytes), length, 0);
        volatile uint64_t time = live::audioBlockTime(bytes);
        (void)time;
      }
    };
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReadPath* path = [] { return new ReadPath; }();
  path->reader.reset();
  path->parser.clear();
  path->parser.m_hasKeyFrame = 0;
  media::clearAVBufferEx(&path->ring);
  // The input is a run of KCP messages, each behind a 2-byte little-endian length.
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t n = std::min<size_t>(size - at - 2, data[at] | data[at + 1] << 8);
    path->reader.feed({data + at + 2, n},
                      [](const devlink::Command& header, std::span<const uint8_t> payload) {
                        if (header.len < 0 || size_t(header.len) != payload.size()) std::abort();
                        path->parser.handleFrameStream(&header, payload.data());
                      });
    at += 2 + n;
  }
  static std::vector<uint8_t> frame(media::DeviceAVBufferEx::kSlotSize);
  while (media::getOneFrameEx_(&path->ring, frame.data()) >= 0) {
  }
  return 0;
}

/*
 * Cuts the stream channel's bytes into device messages, starting afresh after a refused length,
 * and answers two small questions about media frames.
 */
#include "live/session/live_stream_reader.h"

#include "media/fhnp_61_frame_head.h"
#include "media/nal_units.h"
#include "platform/dlog.h"

namespace live {

// The limit is for a message without its header, so that both together fit kReadBuffer.
LiveStreamReader::LiveStreamReader() : reader_(kReadBuffer - devlink::Command::kSize) {}

bool LiveStreamReader::feed(std::span<const uint8_t> bytes, const OnMessage& onMessage) {
  if (reader_.feed(bytes, onMessage)) return true;
  DLOG("stream message len %d refused, %d bytes dropped", reader_.header().len,
       static_cast<int>(bytes.size()));
  // Must follow the log line, which still reads the refused header out of the old reader.
  reset();
  return false;
}

void LiveStreamReader::reset() {
  reader_ = devlink::CommandReader(kReadBuffer - devlink::Command::kSize);
}

bool isH264KeyFrame(const uint8_t* data, std::size_t len) {
  for (const auto& unit : media::splitAnnexB(data, len)) {
    if (unit.type() == 5 || unit.type() == 7) return true;
  }
  return false;
}

uint64_t audioBlockTime(const unsigned char* data) {
  return media::readFrameInfo(data - sizeof(media::FHNP_61_FrameInfo_t)).frame_time;
}

}  // namespace live

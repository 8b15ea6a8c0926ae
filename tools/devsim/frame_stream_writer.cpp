/*
 * Packs frames into a byte stream of blocks, then cuts that stream into device messages. The
 * append methods add to the end of the caller's vector, so call order is stream order. The cutting
 * pays no heed to block boundaries: a head or a frame may begin in one message and end in the
 * next.
 */
#include "frame_stream_writer.h"

#include <algorithm>

#include "wire/command.h"

namespace devsim {
namespace {

// Least significant byte first: 0x0102 in 4 bytes becomes 02 01 00 00.
void appendLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

void FrameStreamWriter::appendHead(std::vector<uint8_t>& stream, uint8_t kind, uint8_t blockFlag,
                                   uint32_t blockLen) {
  stream.insert(stream.end(), {0x00, 0x00, 0x01, kind, 0x00, 0x00, 0x00, blockFlag});
  appendLe(stream, blockLen, 4);
}

void FrameStreamWriter::appendInfo(std::vector<uint8_t>& stream, uint64_t timeUs,
                                   int32_t frameLen) {
  appendLe(stream, timeUs, 8);
  stream.insert(stream.end(), 12, 0);
  appendLe(stream, static_cast<uint32_t>(frameLen), 4);
  stream.insert(stream.end(), 4, 0);
}

void FrameStreamWriter::appendVideoFrame(std::vector<uint8_t>& stream, const uint8_t* data,
                                         size_t len, bool keyFrame, uint64_t timeUs) const {
  const uint8_t kind = keyFrame ? kKindKeyFrame : kKindVideo;
  // An empty frame also takes this path and becomes one block with data length 0.
  if (len <= maxBlockData_) {
    appendHead(stream, kind, 3, static_cast<uint32_t>(len));
    appendInfo(stream, timeUs, static_cast<int32_t>(len));
    stream.insert(stream.end(), data, data + len);
    return;
  }
  for (size_t at = 0; at < len;) {
    const size_t n = std::min(maxBlockData_, len - at);
    const bool last = at + n == len;
    // Flags are 1 for first, 0 for middle, 2 for last and 3 for a sole block. With 65536-byte
    // blocks, 150000 bytes go as 65536 (1), 65536 (0) and 18928 (2). The head's length counts data
    // only, not the frame information.
    appendHead(stream, kind, last ? 2 : (at == 0 ? 1 : 0), static_cast<uint32_t>(n));
    // Carries the whole frame's length, not this block's.
    if (last) appendInfo(stream, timeUs, static_cast<int32_t>(len));
    stream.insert(stream.end(), data + at, data + at + n);
    at += n;
  }
}

void FrameStreamWriter::appendAudioBlock(std::vector<uint8_t>& stream, const uint8_t* data,
                                         size_t len, uint64_t timeUs) const {
  appendHead(stream, kKindAudio, 3, static_cast<uint32_t>(len));
  appendInfo(stream, timeUs, static_cast<int32_t>(len));
  stream.insert(stream.end(), data, data + len);
}

std::vector<uint8_t> FrameStreamWriter::toMessages(const std::vector<uint8_t>& stream,
                                                   size_t maxPayload, uint16_t cmd) {
  std::vector<uint8_t> out;
  // Room for one 8-byte header per message: 100 bytes cut at 40 make 3 messages, so 124 bytes.
  out.reserve(stream.size() + (stream.size() / std::max<size_t>(maxPayload, 1) + 1) * 8);
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min(maxPayload, stream.size() - at);
    const auto header = devlink::Command{cmd, static_cast<int32_t>(n)}.encode();
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), stream.begin() + at, stream.begin() + at + n);
    at += n;
  }
  return out;
}

}  // namespace devsim

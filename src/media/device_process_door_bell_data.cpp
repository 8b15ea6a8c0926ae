#include "media/device_process_door_bell_data.h"

#include <algorithm>

#include "platform/dlog.h"

namespace media {
namespace {

constexpr size_t kHeadSize = sizeof(FHNP_61_FrameHead_t);
constexpr size_t kInfoSize = sizeof(FHNP_61_FrameInfo_t);

bool carriesInfo(const FHNP_61_FrameHead_t& head) {
  return head.block_flag == BlockFlagLast || head.block_flag == BlockFlagWhole;
}

size_t blockSize(const FHNP_61_FrameHead_t& head) {
  return kHeadSize + (carriesInfo(head) ? kInfoSize : 0) + head.block_len;
}

}  // namespace

DeviceProcessDoorBellData::DeviceProcessDoorBellData()
    : assembly_(std::make_unique<unsigned char[]>(kAssemblySize)),
      frame_(std::make_unique<unsigned char[]>(kFrameBufferSize)) {}

void DeviceProcessDoorBellData::clear() {
  held_ = 0;
  gathered_ = 0;
  frameDropped_ = false;
  inDamagedRun_ = false;
}

bool DeviceProcessDoorBellData::isGoodHead(const FHNP_61_FrameHead_t& head) {
  const uint8_t kind = head.flag[3];
  const bool knownKind = kind == FrameKindVideo || kind == FrameKindKeyFrame ||
                         kind == FrameKindVideo2 || kind == FrameKindAudio;
  return head.flag[0] == 0 && head.flag[1] == 0 && head.flag[2] == 1 && knownKind &&
         head.block_flag <= BlockFlagWhole && head.block_len <= kMaxFrameData;
}

int DeviceProcessDoorBellData::handleFrameStream(const devlink::Command* cmd,
                                                 const unsigned char* payload) {
  if (!cmd || cmd->len <= 0) return 0;
  return handleFrameStream(payload, static_cast<size_t>(cmd->len));
}

int DeviceProcessDoorBellData::handleFrameStream(const unsigned char* payload, size_t len) {
  bool damaged = false;
  // A payload larger than the free space goes in pieces; a held, unfinished block is never
  // larger than the largest block, so every piece finds room.
  while (len > 0) {
    const size_t n = std::min(len, kAssemblySize - held_);
    std::memcpy(assembly_.get() + held_, payload, n);
    held_ += n;
    payload += n;
    len -= n;
    const size_t taken = takeBlocks(0, damaged);
    // Bytes only move when a block went: a large block arriving in small pieces is not moved
    // again with each piece.
    if (taken == 0) continue;
    std::memmove(assembly_.get(), assembly_.get() + taken, held_ - taken);
    held_ -= taken;
  }
  return damaged ? -1 : 0;
}

// Takes every whole block from start on; returns where the unfinished rest begins.
size_t DeviceProcessDoorBellData::takeBlocks(size_t start, bool& damaged) {
  while (held_ - start >= kHeadSize) {
    const FHNP_61_FrameHead_t head = readFrameHead(assembly_.get() + start);
    if (!isGoodHead(head)) {
      // Once per damaged run, however many pieces it comes in.
      if (!inDamagedRun_) {
        DLOG("head数据出错 head->block_flag %d head->flag %x %x %x %x", head.block_flag,
             head.flag[0], head.flag[1], head.flag[2], head.flag[3]);
      }
      inDamagedRun_ = true;
      damaged = true;
      start = resynchronise(start);
      continue;
    }
    const size_t size = blockSize(head);
    if (held_ - start < size) break;
    handleFHWFrame(head, assembly_.get() + start + kHeadSize);
    inDamagedRun_ = false;
    start += size;
  }
  return start;
}

// Drops the frame in progress and skips to the next good head, or keeps the last bytes that
// may begin one. Video waits for a key frame again, as frames may reference what was lost.
size_t DeviceProcessDoorBellData::resynchronise(size_t start) {
  gathered_ = 0;
  frameDropped_ = false;
  m_hasKeyFrame = 0;
  for (size_t at = start + 1; at + kHeadSize <= held_; ++at) {
    if (isGoodHead(readFrameHead(assembly_.get() + at))) return at;
  }
  return std::max(start + 1, held_ - std::min(held_, kHeadSize - 1));
}

int DeviceProcessDoorBellData::handleFHWFrame(const FHNP_61_FrameHead_t& head,
                                              const unsigned char* body) {
  switch (head.flag[3]) {
    case FrameKindAudio:
      return handleFHWAFrame(head, body);
    case FrameKindVideo:
    case FrameKindKeyFrame:
    case FrameKindVideo2:
      return handleFHWVFrame(head, body);
    default:
      DLOG("head数据出错 head->flag[3] %d", head.flag[3]);
      return -1;
  }
}

int DeviceProcessDoorBellData::handleFHWAFrame(const FHNP_61_FrameHead_t& head,
                                               const unsigned char* body) {
  // Only blocks with frame information carry sound data behind it.
  if (carriesInfo(head) && m_frameCallback) {
    m_frameCallback(body + kInfoSize, static_cast<int>(head.block_len), 1);
  }
  return 0;
}

int DeviceProcessDoorBellData::handleFHWVFrame(const FHNP_61_FrameHead_t& head,
                                               const unsigned char* body) {
  switch (head.block_flag) {
    case BlockFlagFirst:
      gathered_ = 0;
      frameDropped_ = false;
      appendToFrame(body, head.block_len);
      break;
    case BlockFlagMiddle:
      appendToFrame(body, head.block_len);
      break;
    case BlockFlagLast:
      appendToFrame(body + kInfoSize, head.block_len);
      handOn(head, readFrameInfo(body), true);
      break;
    case BlockFlagWhole:
      // A whole frame ends any frame whose last block never came.
      gathered_ = 0;
      frameDropped_ = false;
      appendToFrame(body + kInfoSize, head.block_len);
      handOn(head, readFrameInfo(body), false);
      break;
  }
  return 0;
}

void DeviceProcessDoorBellData::appendToFrame(const unsigned char* data, size_t len) {
  if (frameDropped_) return;
  if (len > kMaxFrameData - gathered_) {
    DLOG("frame larger than %d bytes dropped", static_cast<int>(kMaxFrameData));
    frameDropped_ = true;
    return;
  }
  std::memcpy(frame_.get() + gathered_, data, len);
  gathered_ += len;
}

void DeviceProcessDoorBellData::handOn(const FHNP_61_FrameHead_t& head,
                                       const FHNP_61_FrameInfo_t& info, bool checkLen) {
  const size_t length = gathered_;
  const bool whole =
      !frameDropped_ && (!checkLen || info.frame_len == static_cast<int64_t>(length));
  gathered_ = 0;
  frameDropped_ = false;
  if (!whole) return;
  std::memcpy(frame_.get() + length, &info.frame_time, sizeof info.frame_time);
  const bool key = head.flag[3] == FrameKindKeyFrame;
  if (!key && !m_hasKeyFrame) return;
  if (m_frameCallback) m_frameCallback(frame_.get(), static_cast<int>(length), 0);
  if (key) m_hasKeyFrame = 1;
}

}  // namespace media

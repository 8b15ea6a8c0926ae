#pragma once

#include <cstdint>
#include <cstring>

namespace media {

// Head of one block of the device frame stream, 12 bytes, little-endian.
struct FHNP_61_FrameHead_t {
  uint8_t flag[4];  // 00 00 01, then the frame kind
  uint8_t reserved[3];
  uint8_t block_flag;  // 0 middle, 1 first, 2 last, 3 whole frame
  uint32_t block_len;  // data bytes of the block, head and frame information not counted
};
static_assert(sizeof(FHNP_61_FrameHead_t) == 12);

// Frame information, 28 bytes, after the head of a last or whole block.
#pragma pack(push, 4)
struct FHNP_61_FrameInfo_t {
  uint64_t frame_time;  // microseconds since 1970
  uint8_t reserved[12];
  int32_t frame_len;  // data bytes of the whole frame
  uint8_t reserved2[4];
};
#pragma pack(pop)
static_assert(sizeof(FHNP_61_FrameInfo_t) == 28);

enum FrameKind : uint8_t {
  FrameKindVideo = 0xA0,
  FrameKindKeyFrame = 0xA1,
  FrameKindVideo2 = 0xA2,
  FrameKindAudio = 0xA4,
};

enum BlockFlag : uint8_t {
  BlockFlagMiddle = 0,
  BlockFlagFirst = 1,
  BlockFlagLast = 2,
  BlockFlagWhole = 3,
};

// The stream is in the device's (and this machine's) byte order.
inline FHNP_61_FrameHead_t readFrameHead(const unsigned char* bytes) {
  FHNP_61_FrameHead_t head;
  std::memcpy(&head, bytes, sizeof head);
  return head;
}

inline FHNP_61_FrameInfo_t readFrameInfo(const unsigned char* bytes) {
  FHNP_61_FrameInfo_t info;
  std::memcpy(&info, bytes, sizeof info);
  return info;
}

}  // namespace media

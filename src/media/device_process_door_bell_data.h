#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "media/fhnp_61_frame_head.h"
#include "wire/command.h"

namespace media {

// Receives every whole video frame (type 0) and every audio block's data (type 1). A video
// frame is followed in the same buffer by its 8-byte frame time (see frameTimeAfter). The
// data is valid only during the call.
using FrameStreamCallback = std::function<void(const unsigned char* data, int length, int type)>;

// The time (microseconds since 1970) behind a video frame handed to the callback.
inline uint64_t frameTimeAfter(const unsigned char* data, int length) {
  uint64_t time;
  std::memcpy(&time, data + length, sizeof time);
  return time;
}

// Cuts the device frame stream into blocks, joins the blocks of each video frame and hands
// frames and audio on, video only from the first key frame on. A damaged stream is skipped up
// to the next good block head, dropping the frame in progress; video then waits for the next
// key frame. A damaged run logs one line, however many payloads it spans. No lock: the owner
// serialises every call.
class DeviceProcessDoorBellData {
 public:
  static constexpr size_t kAssemblySize = 2'000'000;
  static constexpr size_t kFrameBufferSize = 200'000;
  // A frame and its 8 time bytes must fit the frame buffer; no block may be longer either.
  static constexpr size_t kMaxFrameData = kFrameBufferSize - 8;

  DeviceProcessDoorBellData();

  // Drops every byte held and the frame in progress; keeps m_hasKeyFrame and the callback.
  void clear();

  // Takes one device message's payload (cmd->len bytes) and hands on every frame and audio
  // block it completes. 0, or -1 when damaged bytes were skipped.
  int handleFrameStream(const devlink::Command* cmd, const unsigned char* payload);
  int handleFrameStream(const unsigned char* payload, size_t len);

  // One whole block at head; body is the byte after the 12-byte head. -1 for an unknown kind.
  int handleFHWFrame(const FHNP_61_FrameHead_t& head, const unsigned char* body);
  int handleFHWAFrame(const FHNP_61_FrameHead_t& head, const unsigned char* body);
  int handleFHWVFrame(const FHNP_61_FrameHead_t& head, const unsigned char* body);

  size_t bytesHeld() const { return held_; }

  int m_hasKeyFrame = 0;  // 1 once a key frame was handed on
  FrameStreamCallback m_frameCallback;

 private:
  static bool isGoodHead(const FHNP_61_FrameHead_t& head);
  size_t takeBlocks(size_t start, bool& damaged);
  size_t resynchronise(size_t start);
  void appendToFrame(const unsigned char* data, size_t len);
  void handOn(const FHNP_61_FrameHead_t& head, const FHNP_61_FrameInfo_t& info, bool checkLen);

  std::unique_ptr<unsigned char[]> assembly_;
  size_t held_ = 0;
  std::unique_ptr<unsigned char[]> frame_;
  size_t gathered_ = 0;
  bool frameDropped_ = false;  // the frame in progress overflowed; wait for its end
  bool inDamagedRun_ = false;  // no good block taken since the last bad head
};

}  // namespace media

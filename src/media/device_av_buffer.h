#pragma once

#include <cstdint>

#include "media/frame_ring.h"

namespace media {

// The three rings of one design. The live picture goes through a DeviceAVBufferEx, sound
// units through a DeviceAVBuffer2. A default-made ring is uninitialised.
struct DeviceAVBufferEx : FrameRing {
  static constexpr int kSlots = 25;
  static constexpr int kSlotSize = 200'000;
  static constexpr int kUnit = 372;
  DeviceAVBufferEx() : FrameRing(kSlots, kSlotSize) {}
};

struct DeviceAVBuffer2 : FrameRing {
  static constexpr int kSlots = 50;
  static constexpr int kSlotSize = 10'000;
  static constexpr int kUnit = 640;
  DeviceAVBuffer2() : FrameRing(kSlots, kSlotSize) {}
};

struct DeviceAVBuffer : FrameRing {
  static constexpr int kSlots = 5;
  static constexpr int kSlotSize = 10'000;
  DeviceAVBuffer() : FrameRing(kSlots, kSlotSize) {}
};

// Inserts return len, or -1 when the ring is full or len is larger than a slot; reads return
// the frame's length, or -1, and need dst to hold a whole slot. The time is the frame's
// (microseconds since 1970), carried from insert to read; reads may pass nullptr.
int initBufferEx(DeviceAVBufferEx* ring);
int insertOneFrameEx(DeviceAVBufferEx* ring, const char* src, int len, uint64_t time = 0);
int insertOneFrameEx_(DeviceAVBufferEx* ring, const void* src, int len);
int getOneFrameEx_(DeviceAVBufferEx* ring, void* dst, uint64_t* time = nullptr);
int getOneFrameEx__(DeviceAVBufferEx* ring, void* dst, uint64_t* time = nullptr);
int getAVBufferSizeEx(DeviceAVBufferEx* ring);
int clearAVBufferEx(DeviceAVBufferEx* ring);
void clearBufferEx(DeviceAVBufferEx* ring);
void DeviceAVBufferLockEx(DeviceAVBufferEx* ring);
void DeviceAVBufferUnlockEx(DeviceAVBufferEx* ring);

int initBuffer2(DeviceAVBuffer2* ring);
int insertOneFrame2(DeviceAVBuffer2* ring, const char* src, int len, uint64_t time = 0);
int insertOneFrame3(DeviceAVBuffer2* ring, const void* src, int len);
int getOneFrame2(DeviceAVBuffer2* ring, void* dst, uint64_t* time = nullptr);
int getOneFrame3(DeviceAVBuffer2* ring, void* dst, uint64_t* time = nullptr);
int getAVBufferSize2(DeviceAVBuffer2* ring);
int clearAVBuffer2(DeviceAVBuffer2* ring);
void clearBuffer2(DeviceAVBuffer2* ring);
void DeviceAVBufferLock2(DeviceAVBuffer2* ring);
void DeviceAVBufferUnlock2(DeviceAVBuffer2* ring);

int initBuffer(DeviceAVBuffer* ring);
int insertOneFrame(DeviceAVBuffer* ring, const char* src, int len, uint64_t time = 0);
int getOneFrame(DeviceAVBuffer* ring, void* dst, uint64_t* time = nullptr);
int getAVBufferSize(DeviceAVBuffer* ring);
int clearAVBuffer(DeviceAVBuffer* ring);
void clearBuffer(DeviceAVBuffer* ring);
void DeviceAVBufferLock(DeviceAVBuffer* ring);
void DeviceAVBufferUnlock(DeviceAVBuffer* ring);

}  // namespace media

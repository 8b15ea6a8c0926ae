/*
 * Gives each of the three ring types its own set of free functions, which forward to the shared
 * FrameRing. What differs between the sets is the packing unit of the insert and the rule and last
 * argument of the read, so callers must use the functions of their ring's type. A ring has to go
 * through its init function before frames are put in.
 */
#include "media/device_av_buffer.h"

namespace media {

using Rule = FrameRing::ReadRule;

int initBufferEx(DeviceAVBufferEx* ring) { return ring->init(); }
int insertOneFrameEx(DeviceAVBufferEx* ring, const char* src, int len, uint64_t time) {
  return ring->insert(src, len, time);
}
// Packed inserts take no time argument, unlike insertOneFrameEx.
int insertOneFrameEx_(DeviceAVBufferEx* ring, const void* src, int len) {
  return ring->insertPacked(src, len, DeviceAVBufferEx::kUnit, false);
}
// dst needs room for a whole slot, 200,000 bytes here and 10,000 for the other two rings, however
// short the frame is.
int getOneFrameEx_(DeviceAVBufferEx* ring, void* dst, uint64_t* time) {
  return ring->get(dst, time, Rule::Any, false);
}
// Differs from getOneFrameEx_ only in the rule, RefuseEmpty in place of Any.
int getOneFrameEx__(DeviceAVBufferEx* ring, void* dst, uint64_t* time) {
  return ring->get(dst, time, Rule::RefuseEmpty, false);
}
int getAVBufferSizeEx(DeviceAVBufferEx* ring) { return ring->size(); }
int clearAVBufferEx(DeviceAVBufferEx* ring) { return ring->clearQueue(); }
// Easily confused with clearAVBufferEx: that one calls clearQueue, this one free.
void clearBufferEx(DeviceAVBufferEx* ring) { ring->free(); }
void DeviceAVBufferLockEx(DeviceAVBufferEx* ring) { ring->lock(); }
void DeviceAVBufferUnlockEx(DeviceAVBufferEx* ring) { ring->unlock(); }

int initBuffer2(DeviceAVBuffer2* ring) { return ring->init(); }
int insertOneFrame2(DeviceAVBuffer2* ring, const char* src, int len, uint64_t time) {
  return ring->insert(src, len, time);
}
// Passes true where insertOneFrameEx_ passes false, and a unit of 640 in place of 372.
int insertOneFrame3(DeviceAVBuffer2* ring, const void* src, int len) {
  return ring->insertPacked(src, len, DeviceAVBuffer2::kUnit, true);
}
int getOneFrame2(DeviceAVBuffer2* ring, void* dst, uint64_t* time) {
  return ring->get(dst, time, Rule::Any, false);
}
int getOneFrame3(DeviceAVBuffer2* ring, void* dst, uint64_t* time) {
  return ring->get(dst, time, Rule::RefuseFilling, false);
}
int getAVBufferSize2(DeviceAVBuffer2* ring) { return ring->size(); }
int clearAVBuffer2(DeviceAVBuffer2* ring) { return ring->clearQueue(); }
void clearBuffer2(DeviceAVBuffer2* ring) { ring->free(); }
void DeviceAVBufferLock2(DeviceAVBuffer2* ring) { ring->lock(); }
void DeviceAVBufferUnlock2(DeviceAVBuffer2* ring) { ring->unlock(); }

int initBuffer(DeviceAVBuffer* ring) { return ring->init(); }
int insertOneFrame(DeviceAVBuffer* ring, const char* src, int len, uint64_t time) {
  return ring->insert(src, len, time);
}
// The only read here that passes true as the last argument.
int getOneFrame(DeviceAVBuffer* ring, void* dst, uint64_t* time) {
  return ring->get(dst, time, Rule::Any, true);
}
int getAVBufferSize(DeviceAVBuffer* ring) { return ring->size(); }
int clearAVBuffer(DeviceAVBuffer* ring) { return ring->clearQueue(); }
void clearBuffer(DeviceAVBuffer* ring) { ring->free(); }
void DeviceAVBufferLock(DeviceAVBuffer* ring) { ring->lock(); }
void DeviceAVBufferUnlock(DeviceAVBuffer* ring) { ring->unlock(); }

}  // namespace media

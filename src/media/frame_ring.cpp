/*
 * Implements a bounded queue over one preallocated block split into equal slots. Producers copy
 * whole frames or pack a byte stream at write_, and get copies the oldest slot out at read_; both
 * indexes wrap, and count_ tells a full ring from an empty one when they meet. init has to succeed
 * first, as insert, insertPacked and get return -1 without it. Queuing, reading, clearing and
 * freeing wake the threads blocked in waitUntil.
 */
#include "media/frame_ring.h"

#include <cstring>
#include <new>

#include "platform/dlog.h"

namespace media {

FrameRing::FrameRing(int slotCount, int slotSize) : slotCount_(slotCount), slotSize_(slotSize) {}

FrameRing::~FrameRing() = default;

int FrameRing::init() {
  std::lock_guard guard(mutex_);
  if (initialised_) {
    DLOG("buffer inited");
    return -2;
  }
  write_ = read_ = 0;
  count_ = 0;
  m_totalBuffer.reset(
      new (std::nothrow) unsigned char[static_cast<size_t>(slotCount_) * slotSize_]);
  if (!m_totalBuffer) {
    DLOG("m_totalBuffer no memery");
    return -1;
  }
  m_unitBufferList.reset(new (std::nothrow) Slot[slotCount_]);
  if (!m_unitBufferList) {
    // Gives the block back so that a failed init holds nothing and can be called again.
    m_totalBuffer.reset();
    DLOG("m_unitBufferList no memery");
    return -1;
  }
  for (int i = 0; i < slotCount_; ++i) {
    m_unitBufferList[i] = Slot{m_totalBuffer.get() + static_cast<size_t>(i) * slotSize_, 0, 0};
  }
  initialised_ = true;
  return 0;
}

void FrameRing::free() {
  {
    std::lock_guard guard(mutex_);
    m_unitBufferList.reset();
    m_totalBuffer.reset();
    write_ = read_ = 0;
    count_ = 0;
    initialised_ = false;
  }
  changed_.notify_all();
}

int FrameRing::insert(const void* src, int len, uint64_t time) {
  std::lock_guard guard(mutex_);
  // A full ring refuses the new frame instead of overwriting the oldest one.
  if (!initialised_ || len < 0 || len > slotSize_ || count_ == slotCount_) return -1;
  Slot& slot = m_unitBufferList[write_];
  if (len > 0) std::memcpy(slot.data, src, static_cast<size_t>(len));
  slot.length = len;
  slot.time = time;
  write_ = (write_ + 1) % slotCount_;
  ++count_;
  changed_.notify_all();
  return len;
}

int FrameRing::insertPacked(const void* src, int len, int unitSize, bool leftoverNeedsCopy) {
  std::lock_guard guard(mutex_);
  if (!initialised_ || len < 0 || len > unitSize || unitSize > slotSize_ || count_ == slotCount_) {
    return -1;
  }
  Slot& slot = m_unitBufferList[write_];
  // With a unit of 320 and 200 bytes already in the slot, a piece of 200 gives copied 120 and rest
  // 80: the slot is queued and the next one starts with 80 bytes.
  const int copied = std::min(len, std::max(0, unitSize - slot.length));
  const int rest = len - copied;
  const bool completes = slot.length + copied >= unitSize;
  const bool restMoves = completes && rest > 0 && (copied > 0 || !leftoverNeedsCopy);
  // One slot always stays the unit being packed, so packed bytes never land in a queued unit.
  if (completes && count_ + 1 == slotCount_) return -1;
  const auto* bytes = static_cast<const unsigned char*>(src);
  std::memcpy(slot.data + slot.length, bytes, static_cast<size_t>(copied));
  slot.length += copied;
  if (completes) {
    write_ = (write_ + 1) % slotCount_;
    ++count_;
    if (restMoves) {
      Slot& next = m_unitBufferList[write_];
      std::memcpy(next.data, bytes + copied, static_cast<size_t>(rest));
      next.length = rest;
    }
    changed_.notify_all();
  }
  return len;
}

int FrameRing::get(void* dst, uint64_t* time, ReadRule rule, bool keepLength) {
  std::lock_guard guard(mutex_);
  if (!initialised_ || count_ == 0) return -1;
  Slot& slot = m_unitBufferList[read_];
  // A refused slot stays queued, since read_ has not moved yet.
  if (rule != ReadRule::Any && slot.length == 0) return -1;
  // With something queued, equal indexes mean that every slot is in use.
  if (rule == ReadRule::RefuseFilling && read_ == write_) return -1;
  const int length = slot.length;
  if (length > 0) std::memcpy(dst, slot.data, static_cast<size_t>(length));
  if (time) *time = slot.time;
  // insertPacked appends at slot.length, so a slot it is to fill again has to go back to 0 here.
  if (!keepLength) slot.length = 0;
  read_ = (read_ + 1) % slotCount_;
  --count_;
  changed_.notify_all();
  return length;
}

int FrameRing::clearQueue() {
  std::lock_guard guard(mutex_);
  write_ = read_ = 0;
  count_ = 0;
  changed_.notify_all();
  return 0;
}

bool FrameRing::waitUntil(std::chrono::steady_clock::time_point deadline,
                          const std::function<bool()>& done) {
  std::unique_lock guard(mutex_);
  return changed_.wait_until(guard, deadline, done);
}

void FrameRing::wake() {
  // Taking the lock orders the waker's change before a waiter's next check of `done`.
  { std::lock_guard guard(mutex_); }
  changed_.notify_all();
}

}  // namespace media

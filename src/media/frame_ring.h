#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace media {

// A fixed queue of equal slots that hands whole frames (or packed units of sound) from one
// thread to another without allocating. All memory is taken at init; every operation but
// size() works under the ring's mutex. A slot record carries the frame's time beside its
// bytes (microseconds since 1970, 0 when the producer has none), so a consumer that records
// gets each frame with its time.
class FrameRing {
 public:
  struct Slot {
    unsigned char* data = nullptr;  // inside the ring's one block
    int length = 0;
    uint64_t time = 0;
  };

  // How a read treats the slot at its read index.
  enum class ReadRule {
    Any,            // the oldest queued slot, whatever it holds
    RefuseEmpty,    // -1 when the oldest slot holds 0 bytes
    RefuseFilling,  // also -1 when the read index is the write index
  };

  FrameRing(int slotCount, int slotSize);
  ~FrameRing();
  FrameRing(const FrameRing&) = delete;
  FrameRing& operator=(const FrameRing&) = delete;

  int init();   // 0; -2 when already initialised; -1 out of memory
  void free();  // releases the memory and makes the ring uninitialised again

  // Copies one frame into the next free slot: len, or -1 when full, uninitialised or when
  // len does not fit a slot.
  int insert(const void* src, int len, uint64_t time);
  // Packs a stream into units of unitSize bytes: fills the slot being packed and queues it
  // when it reaches the unit, the rest going to the next slot. One slot always stays the unit
  // being packed: a piece that would queue the last free slot is refused (-1, nothing copied),
  // as is a piece longer than a unit.
  // leftoverNeedsCopy: the rest moves on only if at least one byte went into the current slot.
  int insertPacked(const void* src, int len, int unitSize, bool leftoverNeedsCopy);
  // Copies the oldest queued slot to dst (which holds a whole slot): its length, or -1.
  int get(void* dst, uint64_t* time, ReadRule rule, bool keepLength);

  int size() const { return count_.load(std::memory_order_relaxed); }
  int clearQueue();  // drops every queued frame; 0

  // Waits until `done` holds or `deadline` passes; true when `done` holds. `done` is checked
  // under the ring's lock after every insert, read, clear and wake(), so it may read size() and
  // atomics but must not call into the ring otherwise.
  bool waitUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done);
  // Has every waiter check its condition again: for conditions the ring does not hold itself,
  // such as a consumer's stop. Whoever changes such a condition calls it after the change.
  void wake();
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

  bool initialised() const { return initialised_; }
  int slotCount() const { return slotCount_; }
  int slotSize() const { return slotSize_; }

 private:
  const int slotCount_;
  const int slotSize_;
  std::unique_ptr<unsigned char[]> m_totalBuffer;
  std::unique_ptr<Slot[]> m_unitBufferList;
  int write_ = 0;
  int read_ = 0;
  std::atomic<int> count_ = 0;
  bool initialised_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace media

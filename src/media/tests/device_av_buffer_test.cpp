/*
 * Drives three rings of fixed-size slots through their insert, read and clear functions. A ring
 * must be initialised first; an insert copies one frame into the next free slot, and a read hands
 * out the oldest frame and frees its slot. Refusals come back as negative values rather than by
 * blocking, so callers retry or wait on the ring. A second set of calls packs small pieces into
 * fixed units in the same slots, and the last tests add a second thread.
 */
#include "media/device_av_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace media {
namespace {

// Fills the whole frame with the low byte of n, so a single byte read back tells which frame it
// came from.
std::vector<char> frameOf(int n, int len) { return std::vector<char>(len, static_cast<char>(n)); }

TEST(DeviceAVBufferTest, FullRingRefusesUntilRead) {
  DeviceAVBufferEx ring;
  ASSERT_EQ(initBufferEx(&ring), 0);
  std::vector<char> out(DeviceAVBufferEx::kSlotSize);
  // The ring has 25 slots, so frames 0 to 24 fill it. Reading frame 0 then frees the slot that
  // frame 25 takes.
  for (int i = 0; i < 25; ++i) ASSERT_EQ(insertOneFrameEx(&ring, frameOf(i, 100).data(), 100), 100);
  EXPECT_EQ(insertOneFrameEx(&ring, frameOf(25, 100).data(), 100), -1);
  EXPECT_EQ(getAVBufferSizeEx(&ring), 25);
  EXPECT_EQ(getOneFrameEx_(&ring, out.data()), 100);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(insertOneFrameEx(&ring, frameOf(25, 100).data(), 100), 100);
  // Everything else comes out in order, across the wrap, the newest last.
  for (int i = 1; i <= 25; ++i) {
    ASSERT_EQ(getOneFrameEx_(&ring, out.data()), 100);
    EXPECT_EQ(out[0], i);
  }
  EXPECT_EQ(getOneFrameEx_(&ring, out.data()), -1);
}

TEST(DeviceAVBufferTest, FramesCarryTheirTimes) {
  DeviceAVBufferEx ring;
  initBufferEx(&ring);
  std::vector<char> out(DeviceAVBufferEx::kSlotSize);
  // Sixty frames pass through 25 slots, so round 1 crosses the end of the ring after five frames.
  // Times differ throughout (round 1, frame 3 has 1003), so one kept with the wrong slot would
  // show.
  for (int round = 0; round < 3; ++round) {  // past the wrap
    for (int i = 0; i < 20; ++i) {
      insertOneFrameEx(&ring, frameOf(i, i + 1).data(), i + 1, 1000u * round + i);
    }
    for (int i = 0; i < 20; ++i) {
      uint64_t time = 0;
      ASSERT_EQ(getOneFrameEx_(&ring, out.data(), &time), i + 1);
      EXPECT_EQ(time, 1000u * round + i);
    }
  }
}

TEST(DeviceAVBufferTest, EmptyingAndInitialising) {
  DeviceAVBufferEx ring;
  std::vector<char> out(DeviceAVBufferEx::kSlotSize);
  EXPECT_EQ(insertOneFrameEx(&ring, "x", 1), -1);  // not initialised
  ASSERT_EQ(initBufferEx(&ring), 0);
  EXPECT_EQ(getOneFrameEx_(&ring, out.data()), -1);
  insertOneFrameEx(&ring, "abc", 3);
  // A second init is refused with -2 and must leave the queued frame alone.
  EXPECT_EQ(initBufferEx(&ring), -2);
  EXPECT_EQ(getAVBufferSizeEx(&ring), 1);  // still there
  for (int i = 0; i < 24; ++i) insertOneFrameEx(&ring, "abc", 3);
  EXPECT_EQ(clearAVBufferEx(&ring), 0);
  EXPECT_EQ(getOneFrameEx_(&ring, out.data()), -1);
  // A freed ring is uninitialised again and can be set up anew.
  clearBufferEx(&ring);
  EXPECT_EQ(insertOneFrameEx(&ring, "abc", 3), -1);
  ASSERT_EQ(initBufferEx(&ring), 0);
  EXPECT_EQ(insertOneFrameEx(&ring, "abc", 3), 3);
}

TEST(DeviceAVBufferTest, FramesLargerThanASlotAreRefused) {
  DeviceAVBufferEx ex;
  DeviceAVBuffer2 two;
  DeviceAVBuffer one;
  initBufferEx(&ex);
  initBuffer2(&two);
  initBuffer(&one);
  const std::vector<char> big(DeviceAVBufferEx::kSlotSize + 1);
  EXPECT_EQ(insertOneFrameEx(&ex, big.data(), DeviceAVBufferEx::kSlotSize + 1), -1);
  EXPECT_EQ(insertOneFrameEx(&ex, big.data(), DeviceAVBufferEx::kSlotSize),
            DeviceAVBufferEx::kSlotSize);
  EXPECT_EQ(insertOneFrame2(&two, big.data(), 10'001), -1);
  EXPECT_EQ(insertOneFrame2(&two, big.data(), 10'000), 10'000);
  EXPECT_EQ(insertOneFrame(&one, big.data(), 10'001), -1);
  EXPECT_EQ(insertOneFrame(&one, big.data(), 10'000), 10'000);
  EXPECT_EQ(insertOneFrame(&one, big.data(), -1), -1);
}

TEST(DeviceAVBufferTest, SmallRingsHoldTheirSlotCounts) {
  DeviceAVBuffer2 two;
  DeviceAVBuffer one;
  initBuffer2(&two);
  initBuffer(&one);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(insertOneFrame2(&two, "a", 1), 1);
  EXPECT_EQ(insertOneFrame2(&two, "a", 1), -1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(insertOneFrame(&one, "a", 1), 1);
  EXPECT_EQ(insertOneFrame(&one, "a", 1), -1);
  EXPECT_EQ(getAVBufferSize2(&two), 50);
  EXPECT_EQ(getAVBufferSize(&one), 5);
}

TEST(DeviceAVBufferTest, PackingIntoUnits) {
  DeviceAVBuffer2 ring;
  initBuffer2(&ring);
  std::vector<char> in(640 * 3);
  // The factor 7 makes the second unit start at another value than the first (640 * 7 leaves 128
  // in a byte), so handing out the wrong unit fails the comparison.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<char>(i * 7);
  std::vector<char> out(DeviceAVBuffer2::kSlotSize);
  EXPECT_EQ(insertOneFrame3(&ring, in.data(), 600), 600);
  EXPECT_EQ(getOneFrame3(&ring, out.data()), -1);  // the unit is still being packed
  // 600 + 400 bytes make 1000: 40 of this piece finish the first unit and the other 360 open the
  // second, which the 280 below bring to 640.
  EXPECT_EQ(insertOneFrame3(&ring, in.data() + 600, 400), 400);
  EXPECT_EQ(getAVBufferSize2(&ring), 1);
  ASSERT_EQ(getOneFrame3(&ring, out.data()), 640);
  EXPECT_EQ(0, std::memcmp(out.data(), in.data(), 640));
  EXPECT_EQ(getOneFrame3(&ring, out.data()), -1);  // 360 bytes wait in the next unit
  EXPECT_EQ(insertOneFrame3(&ring, in.data() + 1000, 280), 280);
  ASSERT_EQ(getOneFrame3(&ring, out.data()), 640);
  EXPECT_EQ(0, std::memcmp(out.data(), in.data() + 640, 640));
  // A piece longer than a unit is refused.
  EXPECT_EQ(insertOneFrame3(&ring, in.data(), 641), -1);
  DeviceAVBufferEx ex;
  initBufferEx(&ex);
  EXPECT_EQ(insertOneFrameEx_(&ex, in.data(), 373), -1);
  EXPECT_EQ(insertOneFrameEx_(&ex, in.data(), 372), 372);
  EXPECT_EQ(getOneFrameEx__(&ex, out.data()), 372);
  EXPECT_EQ(getOneFrameEx__(&ex, out.data()), -1);
}

// Packed bytes never land in a queued unit: one slot stays the unit being packed.
TEST(DeviceAVBufferTest, PackingKeepsQueuedUnitsIntact) {
  DeviceAVBuffer2 ring;
  initBuffer2(&ring);
  std::vector<char> unit(640);
  for (int i = 0; i < 49; ++i) {
    std::memset(unit.data(), i, unit.size());
    ASSERT_EQ(insertOneFrame3(&ring, unit.data(), 640), 640) << i;
  }
  EXPECT_EQ(insertOneFrame3(&ring, unit.data(), 600), 600);
  // The slot being packed holds 600 of 640 bytes. These 100 would finish it with 40 and need
  // another slot for the other 60, but the remaining 49 slots are queued, so the whole piece is
  // refused. Once a unit is read, the same piece fits.
  EXPECT_EQ(insertOneFrame3(&ring, unit.data(), 100), -1);  // would queue the last free slot
  std::vector<char> out(DeviceAVBuffer2::kSlotSize);
  ASSERT_EQ(getOneFrame3(&ring, out.data()), 640);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(insertOneFrame3(&ring, unit.data(), 100), 100);
  for (int i = 1; i < 49; ++i) {
    ASSERT_EQ(getOneFrame3(&ring, out.data()), 640);
    EXPECT_EQ(out[639], i);
  }
}

TEST(DeviceAVBufferTest, EmptySlotIsNotRead) {
  DeviceAVBuffer2 ring;
  initBuffer2(&ring);
  std::vector<char> out(DeviceAVBuffer2::kSlotSize);
  // A frame of length 0 takes a slot. getOneFrame3 answers -1 for it and leaves it queued, so
  // getOneFrame2 still finds it first and returns its length, 0.
  insertOneFrame2(&ring, "", 0);
  EXPECT_EQ(getOneFrame3(&ring, out.data()), -1);
  EXPECT_EQ(insertOneFrame2(&ring, "a", 1), 1);  // the lock was released
  EXPECT_EQ(getOneFrame2(&ring, out.data()), 0);
  EXPECT_EQ(getOneFrame2(&ring, out.data()), 1);
}

TEST(DeviceAVBufferTest, ProducerAndConsumerThreads) {
  DeviceAVBufferEx ring;
  initBufferEx(&ring);
  constexpr int kFrames = 2000;
  std::thread producer([&] {
    for (int i = 0; i < kFrames; ++i) {
      const auto frame = frameOf(i, 1 + i % 5000);
      // A refusal here means a full ring, so the producer yields and offers the same frame again;
      // that way none is lost or reordered.
      while (insertOneFrameEx(&ring, frame.data(), static_cast<int>(frame.size()), i) < 0) {
        std::this_thread::yield();
      }
    }
  });
  std::vector<char> out(DeviceAVBufferEx::kSlotSize);
  int next = 0;
  while (next < kFrames) {
    if (getAVBufferSizeEx(&ring) < 1) {
      std::this_thread::yield();
      continue;
    }
    uint64_t time = 0;
    const int len = getOneFrameEx_(&ring, out.data(), &time);
    ASSERT_EQ(len, 1 + next % 5000);
    ASSERT_EQ(time, static_cast<uint64_t>(next));
    ASSERT_EQ(out[len - 1], static_cast<char>(next));
    ++next;
  }
  producer.join();
}

// A consumer waiting on the ring wakes for each change its condition looks at: a frame, a slot
// freed, a clear, and a wake() after a condition the ring does not hold (a stop).
TEST(DeviceAVBufferTest, AWaiterWakesForWhatItWaitsOn) {
  DeviceAVBufferEx ring;
  initBufferEx(&ring);
  std::vector<char> out(DeviceAVBufferEx::kSlotSize);
  std::atomic<bool> stop = false;
  // An hour away, so that the deadline cannot stand in for a missed wake-up.
  const auto farOff = std::chrono::steady_clock::now() + std::chrono::hours(1);
  auto fill = [&] {
    while (insertOneFrameEx(&ring, "f", 1) > 0) {
    }
  };
  // One condition to wait on: prepare brings about a state in which done is false, and change
  // makes it true.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::function<bool()> done;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a frame arrives", [] {}, [&] { return ring.size() > 0; },
       [&] { insertOneFrameEx(&ring, "f", 1); }},
      {"a slot is freed", fill, [&] { return ring.size() < ring.slotCount(); },
       [&] { getOneFrameEx_(&ring, out.data()); }},
      {"the ring is emptied", fill, [&] { return ring.size() == 0; },
       [&] { clearAVBufferEx(&ring); }},
      {"the consumer stops", [] {}, [&] { return stop.load(); },
       [&] {
         // The flag lies outside the ring, so setting it wakes no one. It must be set before
         // wake(), or the consumer could look, find it false and sleep again.
         stop = true;
         ring.wake();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearAVBufferEx(&ring);
    stop = false;
    c.prepare();
    ASSERT_FALSE(c.done());
    std::atomic<bool> waiting = false;
    std::thread consumer([&] {
      // Set just before the wait begins, so the change may land before the consumer sleeps or
      // after; the wait has to return true either way.
      waiting = true;
      EXPECT_TRUE(ring.waitUntil(farOff, c.done));
    });
    while (!waiting) std::this_thread::yield();
    c.change();
    consumer.join();
  }
}

}  // namespace
}  // namespace media

/*
 * Checks when a PlaybackQueue plays, stays silent or throws bytes away: it starts once 5,580 bytes
 * wait and cuts a backlog to its newest 11,160. The tests insert bytes that encode their position,
 * call render, and work out from the output where in the stream it began. The result of render
 * tells sound from silence; queued and the counters show what was kept or dropped.
 */
#include "media/playback_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace media {
namespace {

// Bytes that tell where in the stream they came from.
std::vector<char> stream(size_t from, size_t n) {
  std::vector<char> bytes(n);
  // 251 is prime, so a slip of 1024 bytes shifts the values by 20; a period of 256 would hide it.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((from + i) % 251);
  return bytes;
}

// Tries each start within one period, so 18840 is found as 15. SIZE_MAX means no unbroken run of
// the stream fits.
size_t offsetOf(const std::vector<char>& out) {
  for (size_t from = 0; from < 251; ++from) {
    if (out == stream(from, out.size())) return from;
  }
  return SIZE_MAX;
}

struct Case {
  const char* name;
  size_t queued;       // bytes put in at once
  size_t ask;          // bytes one request wants
  bool played;         // sound or silence
  size_t firstOffset;  // where in the stream the played bytes start (mod 251)
  size_t leftAfter;    // unread bytes after the request
};

TEST(PlaybackQueue, OneRequestAgainstWhatIsQueued) {
  const Case cases[] = {
      {"below the start threshold", 5000, 1024, false, 0, 5000},
      {"just at the threshold", 5580, 1024, true, 0, 5580 - 1024},
      {"plays from the front", 6000, 1024, true, 0, 6000 - 1024},
      {"backlog keeps the newest 11,160", 30000, 1024, true, 18840 % 251, 11160 - 1024},
      {"more than is there empties", 6000, 8000, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackQueue q;
    const auto in = stream(0, c.queued);
    q.insert(in.data(), in.size());
    // The 'x' filling shows that a refused request leaves the caller's buffer untouched.
    std::vector<char> out(c.ask, 'x');
    EXPECT_EQ(q.render(out.data(), out.size()), c.played);
    if (c.played) {
      EXPECT_EQ(offsetOf(out), c.firstOffset);
    } else {
      EXPECT_EQ(out, std::vector<char>(c.ask, 'x'));
    }
    EXPECT_EQ(q.queued(), c.leftAfter);
  }
}

TEST(PlaybackQueue, TwentyOneRequestsBeforeTheStartEmptyIt) {
  PlaybackQueue q;
  const auto in = stream(0, 5000);
  q.insert(in.data(), in.size());
  std::vector<char> out(320);
  // 320 bytes are there each time, but 5,000 is below the start threshold.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(q.render(out.data(), out.size()));
  EXPECT_EQ(q.queued(), 5000u);
  EXPECT_FALSE(q.render(out.data(), out.size()));
  EXPECT_EQ(q.queued(), 0u);
  EXPECT_EQ(q.stats().underrunResets, 1u);
  EXPECT_EQ(q.underruns(), 0);
}

TEST(PlaybackQueue, OnceStartedItPlaysDownToTheLastWholeRequest) {
  PlaybackQueue q;
  const auto in = stream(0, 6000);
  q.insert(in.data(), in.size());
  std::vector<char> out(1000);
  for (size_t at = 0; at + 1000 <= 6000; at += 1000) {
    // The threshold counts only for starting: after the first request 5,000 bytes are left, and
    // the second still plays.
    ASSERT_TRUE(q.render(out.data(), out.size()));
    EXPECT_EQ(offsetOf(out), at % 251);
  }
  EXPECT_FALSE(q.render(out.data(), out.size()));  // ran dry: emptied, waits for 5,580 again
  EXPECT_EQ(q.stats().dryResets, 1u);
  const auto more = stream(0, 1000);
  q.insert(more.data(), more.size());
  // 1,000 bytes would cover this request, so the refusal shows the queue is waiting for its
  // threshold again.
  EXPECT_FALSE(q.render(out.data(), 500));
}

TEST(PlaybackQueue, AfterATrimALargeRequestGetsOnlyWhatIsThere) {
  PlaybackQueue q;
  const auto in = stream(0, 30000);
  q.insert(in.data(), in.size());
  std::vector<char> out(12000, 'x');
  ASSERT_TRUE(q.render(out.data(), out.size()));
  EXPECT_EQ(offsetOf(std::vector<char>(out.begin(), out.begin() + 11160)), 18840 % 251);
  // 12,000 asked less 11,160 kept leaves 840 bytes, which are zeroed and no longer 'x'.
  EXPECT_EQ(std::vector<char>(out.begin() + 11160, out.end()), std::vector<char>(840, 0));
  EXPECT_EQ(q.queued(), 0u);
}

TEST(PlaybackQueue, StaysBoundedOverAnHourOfPlayback) {
  // 20 ms requests for an hour against producers that keep pace, run ahead and stall.
  PlaybackQueue q;
  std::vector<char> out(320);
  size_t produced = 0, mostQueued = 0;
  for (int i = 0; i < 3600 * 50; ++i) {
    // Each phase lasts 5,000 requests, 100 seconds; running ahead gains 80 bytes a request, and a
    // stall inserts nothing.
    const size_t piece = (i / 5000) % 3 == 0 ? 320 : (i / 5000) % 3 == 1 ? 400 : 0;
    const auto in = stream(produced, piece);
    q.insert(in.data(), in.size());
    produced += piece;
    q.render(out.data(), out.size());
    mostQueued = std::max(mostQueued, q.queued());
  }
  // 400 is the largest single piece, allowed on top of the backlog limit.
  EXPECT_LE(mostQueued, PlaybackQueue::kBacklogBytes + 400);
  EXPECT_GT(q.stats().trims, 0u);
  // A producer far ahead never grows the ring either.
  const auto burst = stream(0, 1 << 20);
  q.insert(burst.data(), burst.size());
  // No render runs in between, so insert alone has to keep this bound.
  EXPECT_LE(q.queued(), PlaybackQueue::kCapacity);
}

}  // namespace
}  // namespace media

#include "live/session/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace live {
namespace {

constexpr int64_t kPeriodUs = 66'667;  // 15 frames a second
constexpr int64_t kTickUs = 1'000;
constexpr uint64_t kEpochUs = 1'700'000'000'000'000;  // the device's clock, since 1970

// Time moves only while the pacer waits, one tick at a time, so a wake-up condition that turns
// true meanwhile is seen within a tick.
class ManualClock : public PacingClock {
 public:
  int64_t nowUs() override { return now; }
  void waitUntil(int64_t dueUs, const std::function<bool()>& wake) override {
    while (now < dueUs && !wake()) now = std::min(dueUs, now + kTickUs);
  }
  int64_t now = 0;
};

struct Frame {
  int64_t arrivesUs;  // in the ring from then on (the clock's time)
  uint64_t stampUs;   // the device's time, 0 for none
};

// The display loop over `frames` with decoding taking no time: each frame is taken when it has
// arrived and the one before went. The time each went.
std::vector<int64_t> drawTimes(const std::vector<Frame>& frames) {
  ManualClock clock;
  FramePacer pacer(clock);
  std::vector<int64_t> times;
  for (size_t n = 0; n < frames.size(); ++n) {
    clock.now = std::max(clock.now, frames[n].arrivesUs);
    // What waits in the ring behind frame n.
    auto held = [&] {
      return int(std::count_if(frames.begin() + long(n) + 1, frames.end(),
                               [&](const Frame& f) { return f.arrivesUs <= clock.now; }));
    };
    EXPECT_TRUE(pacer.waitForTurn(frames[n].stampUs, held, [] { return false; }));
    times.push_back(clock.now);
  }
  return times;
}

// A 15 fps stream: frame n stamped n periods after the first; arrivesUs(n) when it is in the ring.
std::vector<Frame> stream(int count, const std::function<int64_t(int)>& arrivesUs) {
  std::vector<Frame> frames;
  for (int n = 0; n < count; ++n) frames.push_back({arrivesUs(n), kEpochUs + n * kPeriodUs});
  return frames;
}

std::vector<int64_t> intervals(const std::vector<int64_t>& times, size_t from = 0, size_t to = 0) {
  std::vector<int64_t> gaps;
  for (size_t i = from + 1; i < (to ? to : times.size()); ++i)
    gaps.push_back(times[i] - times[i - 1]);
  return gaps;
}

struct PacingCase {
  std::string name;
  std::vector<Frame> frames;
  // Which frames' draws to check and against what, in µs from the first draw.
  std::function<void(const std::vector<int64_t>& times)> check;
};

void expectEvenlyPaced(const std::vector<int64_t>& times, size_t from, size_t to) {
  for (const int64_t gap : intervals(times, from, to)) {
    EXPECT_NEAR(double(gap), double(kPeriodUs), double(kTickUs)) << "a burst or a stall";
  }
}

TEST(FramePacer, DrawsByTheDevicesFrameTimes) {
  const std::vector<PacingCase> cases = {
      {"a minute at 15 fps with the network's jitter, the first frame the latest",
       stream(900, [](int n) { return n * kPeriodUs + (n == 0 ? 40'000 : (n * 7'919) % 35'000); }),
       [](const std::vector<int64_t>& times) {
         EXPECT_EQ(times[0], 40'000) << "the first frame goes as soon as it is decoded";
         expectEvenlyPaced(times, 0, times.size());
       }},
      {"a first frame that came late holds the stream late for a second at most",
       stream(60, [](int n) { return n * kPeriodUs + (n == 0 ? 300'000 : 0); }),
       [](const std::vector<int64_t>& times) {
         EXPECT_EQ(times[15], 15 * kPeriodUs + 300'000) << "the first second keeps the rhythm";
         expectEvenlyPaced(times, 0, 16);
         // Within three seconds the frames go 10 ms after they are ready, evenly again.
         EXPECT_EQ(times[59], 59 * kPeriodUs + FramePacer::kSlackMarginUs);
         expectEvenlyPaced(times, 46, times.size());
       }},
      {"frames that arrive late are drawn at once and the rhythm goes on",
       stream(20, [](int n) { return n * kPeriodUs + (n == 5 ? 150'000 : 0); }),
       [](const std::vector<int64_t>& times) {
         EXPECT_EQ(times[5], 5 * kPeriodUs + 150'000);
         EXPECT_EQ(times[6], times[5]) << "frame 6 was due already";
         EXPECT_EQ(times[8], 8 * kPeriodUs) << "back on the stamps once caught up";
         expectEvenlyPaced(times, 8, times.size());
       }},
      {"a 5 s jump of the stamps re-anchors on the frame after it",
       [] {
         auto frames = stream(40, [](int n) { return n * kPeriodUs; });
         for (size_t n = 20; n < frames.size(); ++n) frames[n].stampUs += 5'000'000;
         return frames;
       }(),
       [](const std::vector<int64_t>& times) {
         EXPECT_EQ(times[20], 20 * kPeriodUs) << "not held for the 5 s";
         expectEvenlyPaced(times, 0, 20);
         expectEvenlyPaced(times, 20, times.size());
       }},
      {"stamps that go back re-anchor too",
       [] {
         auto frames = stream(40, [](int n) { return n * kPeriodUs; });
         for (size_t n = 20; n < frames.size(); ++n) frames[n].stampUs -= 60'000'000;
         return frames;
       }(),
       [](const std::vector<int64_t>& times) {
         EXPECT_EQ(times[20], 20 * kPeriodUs);
         expectEvenlyPaced(times, 20, times.size());
       }},
      {"a backlog of 8 or more goes as decoded, then the stamps pace again",
       stream(14, [](int n) { return n < 10 ? 0 : n * kPeriodUs; }),
       [](const std::vector<int64_t>& times) {
         // Frames 0 and 1 leave 9 and 8 behind them; frame 2 leaves 7 and is due two
         // periods after the first.
         EXPECT_EQ(times[0], 0);
         EXPECT_EQ(times[1], 0);
         EXPECT_EQ(times[2], 2 * kPeriodUs);
         expectEvenlyPaced(times, 2, times.size());
       }},
      {"the backlog reaching 8 during a wait ends the wait",
       stream(12, [](int n) { return n < 2 ? 0 : 10'000; }),
       [](const std::vector<int64_t>& times) {
         EXPECT_EQ(times[0], 0);
         // Frame 1 waits for its 66.7 ms; at 10 ms the ring holds 10 behind it.
         EXPECT_EQ(times[1], 10'000);
         EXPECT_EQ(times[2], 10'000);
         EXPECT_EQ(times[3], 10'000);
         EXPECT_GT(times[4], 10'000) << "7 held: paced again";
       }},
      {"without stamps, 66 ms a frame and no rest between groups",
       [] {
         auto frames = stream(20, [](int n) { return n * 60'000; });
         for (auto& frame : frames) frame.stampUs = 0;
         return frames;
       }(),
       [](const std::vector<int64_t>& times) {
         ASSERT_EQ(intervals(times).size(), 19u);
         EXPECT_EQ(times[0], 0);
         for (const int64_t gap : intervals(times)) EXPECT_EQ(gap, 66'000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(drawTimes(c.frames));
  }
}

TEST(FramePacer, AFrameWaitedOnIsNotDrawnWhenTheScreenLeaves) {
  ManualClock clock;
  FramePacer pacer(clock);
  const auto never = [] { return 0; };
  ASSERT_TRUE(pacer.waitForTurn(kEpochUs, never, [] { return false; }));
  bool leaving = false;
  EXPECT_FALSE(pacer.waitForTurn(kEpochUs + kPeriodUs, never, [&] {
    leaving = leaving || clock.now >= 20'000;
    return leaving;
  }));
  EXPECT_EQ(clock.now, 20'000) << "the wait ended when the screen left";
}

}  // namespace
}  // namespace live

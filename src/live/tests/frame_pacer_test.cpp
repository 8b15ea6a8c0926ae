#include "live/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace live {
namespace {

// Time moves only when the pacer sleeps.
class ManualClock : public PacingClock {
 public:
  int64_t nowUs() override { return now; }
  void sleepMs(int ms) override { now += int64_t(ms) * 1000; }
  int64_t now = 1'000'000;
};

// Draws `frames` frames with `held` frames waiting behind each; the time of each draw, in ms
// after the first group's clock started.
std::vector<int64_t> drawTimes(int frames, const std::function<int(int)>& held) {
  ManualClock clock;
  FramePacer pacer(clock);
  std::vector<int64_t> times;
  int64_t origin = -1;
  for (int n = 0; n < frames; ++n) {
    EXPECT_TRUE(pacer.waitForTurn(
        n, [&] { return held(n); }, [] { return false; }));
    if (origin < 0) origin = pacer.start();
    times.push_back((clock.now - origin) / 1000);
  }
  return times;
}

TEST(FramePacer, GroupsOfSixAt66MsAFrameWithARestBetweenGroups) {
  const auto times = drawTimes(12, [](int) { return 0; });
  // The second group's clock starts at its first frame, 40 ms of rest included in its 66.
  EXPECT_EQ(times, (std::vector<int64_t>{66, 132, 198, 264, 330, 396,  //
                                         462, 528, 594, 660, 726, 792}));
}

TEST(FramePacer, ABacklogOfEightGoesUnpacedUntilFewerAreHeld) {
  // 10 frames held at first, one fewer after each draw.
  const auto times = drawTimes(6, [](int n) { return 10 - n; });
  // Frames 0..2 see 10, 9, 8 held: drawn at once. Frame 3 sees 7: paced from the clock the
  // last backlog frame restarted, 66 * 4 ms.
  EXPECT_EQ(times[0], 0);
  EXPECT_EQ(times[1], 0);
  EXPECT_EQ(times[2], 0);
  EXPECT_EQ(times[3], 264);
  EXPECT_EQ(times[4], 330);
}

TEST(FramePacer, StopsWaitingWhenTheScreenLeaves) {
  ManualClock clock;
  FramePacer pacer(clock);
  int checks = 0;
  EXPECT_FALSE(pacer.waitForTurn(
      0, [] { return 0; }, [&] { return ++checks > 5; }));
  EXPECT_LT(clock.now - 1'000'000, 66'000);
}

}  // namespace
}  // namespace live

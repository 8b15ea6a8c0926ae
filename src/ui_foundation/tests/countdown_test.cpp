/*
 * Checks a countdown that reports N−1 down to 0 on the main thread and is told apart from others
 * by its owner's address. The fixture shortens the tick from a second to 100 ms for the whole
 * process and restores it after each test. Addresses of local ints serve as owners; tests wait for
 * the expected values, then often stay quiet for three more ticks to show that nothing follows.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>
#include <vector>

#include "platform/main_queue.h"
#include "platform/testing/wait.h"
#include "ui_foundation/gcd_timer.h"

using platform::testing::quietFor;
using platform::testing::waitUntil;

namespace {

constexpr int kTickMs = 100;  // instead of a second

class Countdown : public ::testing::Test {
 protected:
  void SetUp() override { GCDTimer::setTickMs(kTickMs); }
  void TearDown() override { GCDTimer::setTickMs(1000); }
};

// Records each reported value with its time. The callback captures this object, so it must stay
// where it is and outlive its countdown; the clock starts at construction, just before the
// countdown does.
struct Ticks {
  std::vector<int> values;
  std::vector<qint64> at;  // ms since start
  QElapsedTimer clock;
  Ticks() { clock.start(); }
  GCDTimer::Tick callback() {
    return [this](int left) {
      values.push_back(left);
      at.push_back(clock.elapsed());
    };
  }
};

TEST_F(Countdown, TicksFromNMinusOneAtOnceDownToZeroThenEnds) {
  struct Case {
    int count;
    std::vector<int> expected;
  };
  // Zero and negative counts behave like a count of 1: a single 0 is reported and the countdown is
  // over.
  for (const Case& c : {Case{1, {0}}, Case{3, {2, 1, 0}}, Case{0, {0}}, Case{-4, {0}}}) {
    SCOPED_TRACE(c.count);
    int owner = 0;
    Ticks ticks;
    GCDTimer::startCountdown(c.count, ticks.callback(), &owner);
    ASSERT_TRUE(waitUntil([&] { return ticks.values.size() == c.expected.size(); }, 10000));
    EXPECT_FALSE(GCDTimer::isCounting(&owner));
    quietFor(3 * kTickMs);
    EXPECT_EQ(ticks.values, c.expected) << "no tick after 0";
    // The last tick comes N−1 ticks in (a lower bound only: the machine may be slow).
    EXPECT_GE(ticks.at.back(), (int(c.expected.size()) - 1) * kTickMs - 5);
  }
}

TEST_F(Countdown, TwoOwnersCountSideBySideAndACancelStopsOnlyItsOwn) {
  int code = 0, call = 0;
  Ticks codeTicks, callTicks;
  // Its last tick is due 59 × 100 ms = 5.9 s in, long after the short countdown has ended at about
  // 200 ms.
  GCDTimer::startCountdown(60, codeTicks.callback(), &code);
  GCDTimer::startCountdown(3, callTicks.callback(), &call);
  ASSERT_TRUE(waitUntil([&] { return callTicks.values.size() == 3; }, 10000));
  EXPECT_EQ(callTicks.values, (std::vector<int>{2, 1, 0}));
  EXPECT_GE(codeTicks.values.size(), 3u) << "the verification countdown kept running";
  EXPECT_TRUE(GCDTimer::isCounting(&code));

  int cancelled = 0;
  GCDTimer::cancleCountdownTimer([&] { ++cancelled; }, &call);
  EXPECT_EQ(cancelled, 1) << "runs at once even with nothing running";
  EXPECT_TRUE(GCDTimer::isCounting(&code));

  GCDTimer::cancleCountdownTimer([&] { ++cancelled; }, &code);
  EXPECT_EQ(cancelled, 2);
  const size_t seen = codeTicks.values.size();
  quietFor(3 * kTickMs);
  EXPECT_EQ(codeTicks.values.size(), seen);
  EXPECT_EQ(codeTicks.values.front(), 59);
}

TEST_F(Countdown, ANewStartOfTheSameOwnerReplacesItsOwnCountdown) {
  int owner = 0;
  Ticks first, second;
  GCDTimer::startCountdown(30, first.callback(), &owner);
  ASSERT_TRUE(waitUntil([&] { return !first.values.empty(); }, 10000));
  // A main thread held up for a tick may have seen the next one too.
  const std::vector<int> beforeReplaced = first.values;
  GCDTimer::startCountdown(2, second.callback(), &owner);
  ASSERT_TRUE(waitUntil([&] { return second.values.size() == 2; }, 10000));
  EXPECT_EQ(first.values, beforeReplaced) << "the replaced countdown ticked on";
  // However many ticks came before the replacement, they must run 29, 28, 27 and so on without a
  // gap.
  for (size_t i = 0; i < beforeReplaced.size(); ++i) EXPECT_EQ(beforeReplaced[i], 29 - int(i));
  EXPECT_EQ(second.values, (std::vector<int>{1, 0}));
}

TEST_F(Countdown, StartAndCancelFromOtherThreadsTickOnMain) {
  int owner = 0;
  std::vector<int> values;
  bool onMain = true;
  std::thread([&] {
    GCDTimer::startCountdown(
        2,
        [&](int left) {
          values.push_back(left);
          // The flag is combined with its old value, so one tick on a wrong thread keeps it false.
          onMain = onMain && platform::MainQueue::isMain();
        },
        &owner);
  }).join();
  ASSERT_TRUE(waitUntil([&] { return values.size() == 2; }, 10000));
  EXPECT_TRUE(onMain);

  std::vector<int> later;
  GCDTimer::startCountdown(
      50, [&](int left) { later.push_back(left); }, &owner);
  ASSERT_TRUE(waitUntil([&] { return !later.empty(); }, 10000));
  bool done = false;
  std::thread([&] { GCDTimer::cancleCountdownTimer([&] { done = true; }, &owner); }).join();
  // Read straight after the join: the cancel has to run its callback before it returns, even when
  // called off the main thread.
  EXPECT_TRUE(done);
  const size_t seen = later.size();
  quietFor(3 * kTickMs);
  EXPECT_EQ(later.size(), seen);
}

}  // namespace

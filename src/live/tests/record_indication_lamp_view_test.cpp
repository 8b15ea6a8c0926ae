/*
 * Drives the recording lamp's timer by hand: a test sets the length that the lamp's callback
 * returns, fires the timer, then compares the label, the layout and the dot. Most tests start from
 * RunningLamp, which holds the parent widget, the lamp and that length together. Where the lamp is
 * placed in a parent, started from another thread or left to its real timer, the tests wait for
 * the change instead of expecting it at once.
 */
#include "live/record_indication_lamp_view.h"

#include <gtest/gtest.h>

#include <QThread>
#include <chrono>

#include "platform/testing/wait.h"
#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/view.h"

namespace live {
namespace {

using platform::testing::waitUntil;

using Length = RecordIndicationLampView::Length;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A running lamp on a picture, pinned by its right edge as the live screen pins it; the test
// records a second more at each tick of its timer instead of waiting seconds.
struct RunningLamp {
  RunningLamp() {
    picture.resize(375, 211);
    picture.show();
    lamp = RecordIndicationLampView::initView();
    // Started before it has a parent, so the wait below ends only once the lamp has shown itself
    // in the picture. The move puts its right edge at 355, 20 short of the picture's 375.
    start();
    lamp->setParent(&picture);
    lamp->move(355 - lamp->width(), 20);
    EXPECT_TRUE(waitUntil([this] { return !lamp->isHidden(); }));
  }
  void start() {
    // Reset before show(); the callback reads this field through `this`, so a later change to it
    // is seen at the next tick without another start.
    recorded = Length(0);
    lamp->show([this] { return recorded; });
  }
  void tick(int times) {
    for (int i = 0; i < times; ++i) {
      // Added before fire(), because the lamp asks for the length during the tick. The lamp must
      // be running: timer() is null after hidden().
      recorded += seconds(1);
      lamp->timer()->fire();
    }
  }
  int right() const { return lamp->x() + lamp->width(); }
  // Parent of the lamp and so, by Qt's rules, its owner: the raw pointer below needs no delete.
  QWidget picture;
  RecordIndicationLampView* lamp = nullptr;
  Length recorded{0};
};

Length nothingRecorded() { return Length(0); }

TEST(RecordIndicationLampView, StartsHiddenAndShowsZeroInAPill) {
  std::unique_ptr<RecordIndicationLampView> lamp(RecordIndicationLampView::initView());
  EXPECT_TRUE(lamp->isHidden());
  EXPECT_EQ(lamp->timer(), nullptr);
  EXPECT_EQ(lamp->timerLabel()->text(), "00:00");
  EXPECT_EQ(lamp->height(), 20);
  EXPECT_EQ(lamp->titleLabel()->text(), "REC");
  EXPECT_EQ(lamp->titleLabel()->geometry().topLeft(), QPoint(10, 3));
  const QRect dot = lamp->indicationDot()->geometry();
  // QRect::right() is x + width - 1, so + 1 gives the first column past the title and 5 is the
  // gap.
  EXPECT_EQ(dot, QRect(lamp->titleLabel()->geometry().right() + 1 + 5, 6, 8, 8));
  EXPECT_EQ(lamp->timerLabel()->x(), dot.right() + 1 + 5);
  EXPECT_EQ(lamp->width(), lamp->timerLabel()->geometry().right() + 1 + 10);
}

TEST(RecordIndicationLampView, AStartedLampOutOfTheTreeWaitsForItsOwnerToPlaceIt) {
  std::unique_ptr<RecordIndicationLampView> lamp(RecordIndicationLampView::initView());
  lamp->show(nothingRecorded);
  EXPECT_FALSE(lamp->isVisible()) << "no window of its own";
  QWidget picture;
  picture.show();
  lamp->setParent(&picture);
  EXPECT_TRUE(waitUntil([&] { return lamp->isVisible() && !lamp->isHidden(); }));
  lamp->hidden();
  lamp->setParent(nullptr);
  lamp->setParent(&picture);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(lamp->isHidden()) << "a stopped lamp stays hidden wherever it goes";
  // Taken out before the scope ends: picture is declared later, so it is destroyed first and would
  // delete its child, which the unique_ptr would then delete again.
  lamp->setParent(nullptr);
}

TEST(RecordIndicationLampView, TicksCountMinutesThenHoursAndWidenOnceAtTheFirstHour) {
  RunningLamp r;
  ASSERT_NE(r.lamp->timer(), nullptr);
  EXPECT_TRUE(r.lamp->timer()->isValid());
  const int narrow = r.lamp->width();
  const int right = r.right();
  struct Case {
    int ticks;  // total since the start
    const char* text;
    bool wide;
  };
  const Case cases[] = {{1, "00:01", false},    {59, "00:59", false},     {60, "01:00", false},
                        {3599, "59:59", false}, {3600, "01:00:00", true}, {3601, "01:00:01", true}};
  int done = 0;
  int wideWidth = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    // The cases hold totals, so only the difference is fired: from 60 to 3599 that is 3539 ticks.
    // They have to ascend, since a negative count fires nothing.
    r.tick(c.ticks - done);
    done = c.ticks;
    EXPECT_EQ(r.lamp->timerLabel()->text(), c.text);
    EXPECT_EQ(r.lamp->elapsedSeconds(), c.ticks);
    EXPECT_EQ(r.lamp->isHoursCount(), c.wide ? 1u : 0u);
    if (!c.wide) {
      EXPECT_EQ(r.lamp->width(), narrow);
    } else if (wideWidth == 0) {
      wideWidth = r.lamp->width();
      EXPECT_GT(wideWidth, narrow);
      EXPECT_EQ(wideWidth, r.lamp->timerLabel()->geometry().right() + 1 + 10);
    } else {
      EXPECT_EQ(r.lamp->width(), wideWidth) << "widened only once";
    }
    EXPECT_EQ(r.right(), right) << "the right edge stays where the owner pinned it";
  }
}

TEST(RecordIndicationLampView, TheDotIsLitAtEachTickAndFadesOut) {
  RunningLamp r;
  r.tick(1);
  // Fading: the dot is drawn by its animation, then gone until the next tick.
  EXPECT_TRUE(waitUntil([&] { return r.lamp->indicationDot()->isHidden(); }));
  r.lamp->dotFlash();
  EXPECT_TRUE(r.lamp->indicationDot()->isHidden()) << "the fade draws it, not the dot itself";
  r.lamp->hidden();
  r.start();
  EXPECT_TRUE(r.lamp->indicationDot()->isVisible()) << "a fresh start shows the dot lit";
}

TEST(RecordIndicationLampView, StopResetsAndAStartAgainCountsFromZeroWithOneTimer) {
  RunningLamp r;
  r.tick(3600);
  r.lamp->hidden();
  EXPECT_TRUE(r.lamp->isHidden());
  EXPECT_EQ(r.lamp->timer(), nullptr);
  EXPECT_EQ(r.lamp->timerLabel()->text(), "00:00");
  EXPECT_EQ(r.lamp->isHoursCount(), 0u);

  r.start();
  r.start();
  // The second start must not leave the first one's timer behind. With timer() set, the sum is 1
  // only if no timer is a child of the lamp, the current one included.
  EXPECT_EQ(r.lamp->findChildren<ui::RunLoopTimer*>().size() + (r.lamp->timer() ? 1 : 0), 1);
  EXPECT_FALSE(r.lamp->isHidden());
  r.tick(2);
  EXPECT_EQ(r.lamp->timerLabel()->text(), "00:02");
  EXPECT_EQ(r.lamp->isHoursCount(), 0u);
}

TEST(RecordIndicationLampView, StartAndStopFromAnotherThreadRunOnMain) {
  RunningLamp r;
  r.lamp->hidden();
  std::unique_ptr<QThread> other(QThread::create([&] { r.lamp->show(nothingRecorded); }));
  other->start();
  EXPECT_TRUE(waitUntil([&] { return r.lamp->isVisible() && r.lamp->timer(); }));
  // Joined only after the result was seen: wait() blocks the main thread, on which the start has
  // to run. The thread must also have ended before reset() deletes its QThread.
  other->wait();
  other.reset(QThread::create([&] { r.lamp->hidden(); }));
  other->start();
  EXPECT_TRUE(waitUntil([&] { return r.lamp->isHidden() && !r.lamp->timer(); }));
  other->wait();
}

// Frames that queue on a loaded machine reach the file late: the count is the length the file
// plays, which stands still while they wait and catches up when they come, whatever the ticks.
TEST(RecordIndicationLampView, CountsTheLengthRecordedNotTheTicks) {
  RunningLamp r;
  struct Case {
    Length recorded;
    const char* text;
  };
  const Case cases[] = {
      {milliseconds(999), "00:00"},  {milliseconds(1000), "00:01"},
      {milliseconds(1000), "00:01"},                                 // nothing written for a while
      {milliseconds(1400), "00:01"}, {milliseconds(4200), "00:04"},  // the queue caught up
      {seconds(3600), "01:00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    r.recorded = c.recorded;
    // Fired directly, as tick() would add a second to the length under test. The label drops the
    // fraction, 4200 ms giving "00:04", while elapsed() keeps it.
    r.lamp->timer()->fire();
    EXPECT_EQ(r.lamp->timerLabel()->text(), c.text);
    EXPECT_EQ(r.lamp->elapsed(), c.recorded);
  }
  r.recorded = milliseconds(3600100);
  // No tick follows the new length, so elapsed() can be 3600100 ms only if stopping asks the
  // callback once more.
  r.lamp->hidden();
  EXPECT_EQ(r.lamp->elapsed(), milliseconds(3600100)) << "the finished file's length";
  EXPECT_EQ(r.lamp->timerLabel()->text(), "00:00");
}

TEST(RecordIndicationLampView, TheRealTimerTicksOnItsOwn) {
  RunningLamp r;
  const auto since = std::chrono::steady_clock::now();
  r.lamp->show([since] {
    return std::chrono::duration_cast<Length>(std::chrono::steady_clock::now() - since);
  });
  // A busy machine may skip a whole second between two ticks: any second on shows the wait ended.
  ASSERT_TRUE(waitUntil([&] { return r.lamp->elapsedSeconds() >= 1; }));
  EXPECT_EQ(r.lamp->timerLabel()->text(),
            QString::asprintf("00:%02lld", qlonglong(r.lamp->elapsedSeconds())));
}

}  // namespace
}  // namespace live

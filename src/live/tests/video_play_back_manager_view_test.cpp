/*
 * Drives the playback panel the way a finger and its owner would, with synthetic mouse events and
 * calls from the main and other threads, and checks the widgets and the order of the delegate's
 * reports. The fixture places a panel with a fixed clock on a shown screen. Tests usually open the
 * panel, which empties the record once the slide has ended, then draw a list of recordings, act,
 * and compare what was recorded since. Slides and cross-thread calls finish later, so their
 * results are checked after a wait or after draining the main queue.
 */
#include "live/video_play_back_manager_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <thread>

#include "live/time_line_view.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace live {
namespace {

using platform::testing::drainMainQueue;
using platform::testing::fingerPause;
using platform::testing::quietFor;
using platform::testing::waitUntil;

// In seconds, while the quiet waits below take milliseconds: 3 * 0.06 * 1000 is 180, three slides
// long, enough for an unwanted late report to turn up.
constexpr double kAnimationTime = 0.06;
constexpr int kPanelHeight = 360;

// Turns every callback into a string in one list, so a comparison covers the arguments and the
// order between different kinds of report.
struct PanelRecorder : VideoPlayBackManagerViewDelegate {
  void videoPlayBackManagerViewWillHide() override { seen.push_back("willHide"); }
  void videoPlayBackManagerViewDidHide() override { seen.push_back("didHide"); }
  void videoPlayBackManagerViewWillShow() override { seen.push_back("willShow"); }
  void videoPlayBackManagerViewDidShow() override { seen.push_back("didShow"); }
  void didClickPlayButtonWithState(uint64_t state, int time, const QString& date) override {
    seen.push_back(QString("play %1 %2 %3").arg(state).arg(time).arg(date));
  }
  void didSelectedDateWithDateString(const QString& date) override {
    seen.push_back("date " + date);
  }
  void didStopDragTimeLineViewWithSelectedTime(int time, const QString& date) override {
    seen.push_back(QString("drag %1 %2").arg(time).arg(date));
  }
  std::vector<QString> seen;
};

// The panel over the lower part of a phone-sized screen, with today fixed at 2019-03-01 in
// Auckland, where that morning is still 28 February in UTC.
struct PlaybackPanel : ::testing::Test {
  PlaybackPanel() {
    screen.resize(375, 667);
    panel.setGeometry(0, 667 - kPanelHeight, 375, kPanelHeight);
    panel.setAnimationTime(kAnimationTime);
    panel.setDelegate(recorder);
    screen.show();
  }
  static VideoPlayBackManagerView::Calendar calendar() {
    // 08:00 here is 19:00 UTC on the day before, so a panel that took its date from UTC would
    // start on 2019-02-28 and fail the date checks.
    const QTimeZone zone("Pacific/Auckland");
    return {zone, [zone] { return QDateTime(QDate(2019, 3, 1), QTime(8, 0), zone); }};
  }
  void open() {
    panel.show();
    // The emptiness test comes first because back() on an empty vector is undefined. Clearing
    // afterwards keeps willShow and didShow out of what the tests compare.
    ASSERT_TRUE(
        waitUntil([&] { return !recorder->seen.empty() && recorder->seen.back() == "didShow"; }));
    recorder->seen.clear();
  }
  // Replaces the list: a start of 3600 becomes a recording from 3600 to 3660. Draining the queue
  // lets work posted by the drawing finish before the caller checks anything.
  void drawList(std::vector<int> starts) {
    panel.dataSource().clear();
    for (int start : starts) panel.dataSource().push_back({start, start + 60, {}});
    panel.drawVideoPlayBackManagerViewVideoTimeWithRecDataSource();
    ASSERT_TRUE(drainMainQueue());
  }
  // A finger dragging the card down from its handle by `share` of its height.
  void dragCard(double share) {
    const QPoint from(187, 6);
    // A share of 0.4 is 144 pixels and 0.3 is 108. Points are in the panel's coordinates, and the
    // panel stays put while its card moves.
    const QPoint to = from + QPoint(0, qRound(kPanelHeight * share));
    QTest::mousePress(&panel, Qt::LeftButton, {}, from);
    fingerPause(10);
    for (int i = 1; i <= 8; ++i) {
      // Multiplying before dividing makes the eighth move land exactly on the release point.
      QTest::mouseMove(&panel, from + (to - from) * i / 8, 16);
      fingerPause(10);
    }
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, to, 16);
  }
  // Asks whether the arrows would show if the panel did, so the answer also holds after the panel
  // has been hidden.
  bool arrowsShown() const {
    return panel.previousDayButton()->isVisibleTo(&panel) &&
           panel.nextDayButton()->isVisibleTo(&panel);
  }
  std::shared_ptr<PanelRecorder> recorder = std::make_shared<PanelRecorder>();
  QWidget screen;
  // Must stay declared after the screen, its parent: members are destroyed in reverse order, so
  // the panel detaches itself before the screen deletes its remaining children.
  VideoPlayBackManagerView panel{&screen, calendar()};
};

TEST_F(PlaybackPanel, ANewPanelIsHiddenOnTodayWithNothingToPlay) {
  EXPECT_FALSE(panel.isShowing());
  EXPECT_EQ(panel.selectedDate(), "2019-03-01");
  EXPECT_EQ(panel.dateLabel()->text(), "2019-03-01");
  EXPECT_FALSE(panel.nextDayButton()->isEnabled());
  EXPECT_TRUE(panel.previousDayButton()->isEnabled());
  EXPECT_FALSE(panel.playBtn()->isEnabled());
  open();
  QTest::mouseClick(panel.playBtn(), Qt::LeftButton);
  drawList({});
  EXPECT_FALSE(panel.playBtn()->isEnabled());
  EXPECT_TRUE(recorder->seen.empty());
}

TEST_F(PlaybackPanel, ShowSlidesTheCardUpOnceAndHideAlwaysReports) {
  panel.show();
  // The first report arrives inside show() itself; didShow follows when the slide ends.
  EXPECT_EQ(recorder->seen, std::vector<QString>{"willShow"});
  ASSERT_TRUE(waitUntil([&] { return recorder->seen.size() == 2; }));
  EXPECT_EQ(recorder->seen.back(), "didShow");
  EXPECT_EQ(panel.backView()->geometry(), QRect(0, 0, 375, kPanelHeight));
  panel.show();
  quietFor(3 * kAnimationTime * 1000);
  EXPECT_EQ(recorder->seen.size(), 2u);

  // Gives hide() a recording to drop, so the empty list checked below means something.
  drawList({3600});
  panel.hide();
  ASSERT_TRUE(waitUntil([&] { return recorder->seen.size() == 4; }));
  EXPECT_EQ(recorder->seen[2], "willHide");
  EXPECT_EQ(recorder->seen[3], "didHide");
  EXPECT_FALSE(panel.isShowing());
  EXPECT_TRUE(panel.dataSource().empty());

  panel.hide();  // already hidden: reported all the same
  ASSERT_TRUE(waitUntil([&] { return recorder->seen.size() == 6; }));
  EXPECT_EQ(recorder->seen[4], "willHide");
  EXPECT_EQ(recorder->seen[5], "didHide");
}

TEST_F(PlaybackPanel, ADragDownClosesPastAThird) {
  struct Case {
    double share;
    bool closes;
  };
  // A third of the 360 pixel card is 120, so 144 closes it and 108 lets it slide back. The closing
  // case leaves the panel hidden, and the next round opens it again.
  for (const Case c : {Case{0.4, true}, Case{0.3, false}}) {
    SCOPED_TRACE(c.share);
    open();
    drawList({3600});
    dragCard(c.share);
    if (c.closes) {
      // Checked without waiting: the release itself must already have reported willHide.
      EXPECT_EQ(recorder->seen, std::vector<QString>{"willHide"});
      ASSERT_TRUE(waitUntil([&] { return recorder->seen.size() == 2; }));
      EXPECT_EQ(recorder->seen.back(), "didHide");
      EXPECT_FALSE(panel.isShowing());
      EXPECT_TRUE(panel.dataSource().empty());
    } else {
      ASSERT_TRUE(waitUntil([&] { return panel.backView()->y() == 0; }));
      quietFor(3 * kAnimationTime * 1000);
      EXPECT_TRUE(recorder->seen.empty());
      EXPECT_TRUE(panel.isShowing());
      EXPECT_EQ(panel.dataSource().size(), 1u);
    }
  }
}

TEST_F(PlaybackPanel, TheArrowsStepADayAndStopAtToday) {
  open();
  QTest::mouseClick(panel.previousDayButton(), Qt::LeftButton);
  EXPECT_EQ(panel.dateLabel()->text(), "2019-02-28");
  EXPECT_EQ(panel.selectedDate(), "2019-02-28");
  EXPECT_TRUE(panel.nextDayButton()->isEnabled());
  QTest::mouseClick(panel.nextDayButton(), Qt::LeftButton);
  EXPECT_EQ(panel.selectedDate(), "2019-03-01");
  EXPECT_FALSE(panel.nextDayButton()->isEnabled());
  QTest::mouseClick(panel.nextDayButton(), Qt::LeftButton);  // disabled: nothing
  EXPECT_EQ(recorder->seen, (std::vector<QString>{"date 2019-02-28", "date 2019-03-01"}));

  // Starts on New Year's Day so that one step back has to change the year as well.
  panel.setDateString("2019-01-01");  // the owner shows what it sets
  panel.dateLabel()->setText("2019-01-01");
  QTest::mouseClick(panel.previousDayButton(), Qt::LeftButton);
  EXPECT_EQ(panel.selectedDate(), "2018-12-31");
  panel.reset();
  EXPECT_EQ(panel.dateLabel()->text(), "2019-03-01");
  EXPECT_FALSE(panel.nextDayButton()->isEnabled());
}

TEST_F(PlaybackPanel, PlayReportsTheSelectedSecondAndHidesTheArrows) {
  open();
  drawList({7200, 9000});
  ASSERT_TRUE(panel.playBtn()->isEnabled());
  QTest::mouseClick(panel.playBtn(), Qt::LeftButton);
  EXPECT_TRUE(panel.playBtn()->isSelected());
  EXPECT_TRUE(panel.isPlaySelected());
  EXPECT_FALSE(arrowsShown());
  QTest::mouseClick(panel.playBtn(), Qt::LeftButton);
  EXPECT_FALSE(panel.playBtn()->isSelected());
  EXPECT_TRUE(arrowsShown());
  // A tap that selects the button reports state 1, one that unselects it state 2. Both carry 7200,
  // the start of the first recording, not 9000.
  EXPECT_EQ(recorder->seen,
            (std::vector<QString>{"play 1 7200 2019-03-01", "play 2 7200 2019-03-01"}));
}

TEST_F(PlaybackPanel, TheOwnerDrivesThePlayButtonFromAnyThread) {
  open();
  drawList({7200});
  struct Case {
    uint64_t state;
    bool selected;
  };
  // States 1 and 3 mean selected, 2 and 0 unselected. 3 arrives on a selected button and 0 on an
  // unselected one, so these two check that the look is kept.
  for (const Case c : {Case{1, true}, Case{3, true}, Case{2, false}, Case{0, false}}) {
    SCOPED_TRACE(c.state);
    std::thread frames([&] { panel.modifyPlayButtonWithState(c.state); });
    // Joined before draining, so whatever the thread posted is already in the queue.
    frames.join();
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(panel.playBtn()->isSelected(), c.selected);
    EXPECT_EQ(arrowsShown(), !c.selected);
  }
  // Hiding unselects it and brings the arrows back for the next opening.
  panel.modifyPlayButtonWithState(1);
  ASSERT_TRUE(drainMainQueue());
  panel.hide();
  EXPECT_FALSE(panel.isPlaySelected());
  EXPECT_TRUE(arrowsShown());
}

// On main the owner's state shows at once, so a tap right after it stands: the state handed in
// before the tap never lands after it.
TEST_F(PlaybackPanel, OnMainTheOwnersStateShowsAtOnceAndATapAfterItStands) {
  open();
  drawList({7200});
  for (const uint64_t state : {uint64_t(1), uint64_t(2)}) {
    SCOPED_TRACE(state);
    panel.modifyPlayButtonWithState(state);
    EXPECT_EQ(panel.isPlaySelected(), state == 1);
    QTest::mouseClick(panel.playBtn(), Qt::LeftButton);
    // A state still queued from the call above would run here and undo the tap, failing the checks
    // that follow.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(panel.playBtn()->isSelected(), state != 1);
    EXPECT_EQ(panel.isPlaySelected(), state != 1);
  }
}

TEST_F(PlaybackPanel, ATimeLineDragIsReportedWithTheDateAndLeavesTheCard) {
  open();
  drawList({7200});
  // 10000 lies outside the one recording, 7200 to 7260, and is still selected as given; the call
  // for the first position then returns to 7200.
  std::thread frames([&] { panel.drawVideoPlayBackManagerViewVideoTimeWithTime(10000); });
  frames.join();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(panel.timeLineView()->selectedTime(), 10000);
  panel.drawVideoPlayBackManagerViewVideoTimeToFirstPosition();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(panel.timeLineView()->selectedTime(), 7200);

  TimeLineView* line = panel.timeLineView();
  const QPoint from(187, line->height() / 2);
  QTest::mousePress(line, Qt::LeftButton, {}, from);
  fingerPause(10);
  for (int i = 1; i <= 8; ++i) {
    // Moves left and down at once: left takes the line to a later time, while the downward part
    // would shift the card if the drag reached it.
    QTest::mouseMove(line, from + QPoint(-10 * i, 10 * i), 16);
    fingerPause(10);
  }
  QTest::mouseRelease(line, Qt::LeftButton, {}, from + QPoint(-80, 80), 16);
  // One report for the whole drag, not one per move.
  ASSERT_EQ(recorder->seen.size(), 1u);
  // The expected time is read from the line itself, so the test does not depend on how many
  // seconds a pixel covers.
  EXPECT_EQ(recorder->seen[0], QString("drag %1 2019-03-01").arg(line->selectedTime()));
  EXPECT_GT(line->selectedTime(), 7200);
  EXPECT_EQ(panel.backView()->y(), 0);
}

}  // namespace
}  // namespace live

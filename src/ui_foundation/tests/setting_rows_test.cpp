/*
 * Tests two rows of a settings screen, placed on one screen of a key window. The detection-time
 * row has a start and an end button that open a wheel laid over the window; confirming there
 * retitles the button and reports the minute with the button's tag. The choice row has three
 * buttons, of which the chosen one is filled. Taps go through the window at a widget's position,
 * so whatever lies on top there receives them, which is how the tests tell whether the open wheel
 * shields the screen.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "ui_foundation/detection_time_view.h"
#include "ui_foundation/multiple_view.h"

namespace {

struct TimeHost : DetectionTimeViewDelegate {
  std::vector<std::pair<qint64, qint64>> set;  // minute, type
  void responeSetTime(qint64 minute, qint64 type) override { set.emplace_back(minute, type); }
};

// A detection-time row and a choice row on a screen of a key window.
class SettingRows : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(screen);
    times = new DetectionTimeView;
    times->setParent(screen.get());
    times->setGeometry(0, 100, 375, 50);
    times->setDelegate(host);
    choice = new MultipleView;
    choice->setParent(screen.get());
    choice->setGeometry(0, 200, 375, 50);
    times->show();
    choice->show();
    below = new ui::Button(screen.get());
    // Spans y 20 to 80, clear of the rows at 100 and 200, so that only the open wheel can come
    // between a tap and this button.
    below->setGeometry(0, 20, 375, 60);
    below->show();
    QObject::connect(below, &ui::Button::clicked, [this] { ++tapsBelow; });
  }
  QString title(int tag) const { return times->viewWithTag(tag)->title(); }
  void tap(QWidget* widget) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, widget->mapTo(&window, widget->rect().center()));
  }
  bool wheelOpen() const { return window.hasOverlay(times->backView()); }
  // Opens the wheel from a time button, turns it to `time` and confirms or cancels.
  void pick(int tag, QTime time, bool confirm) {
    tap(times->viewWithTag(tag));
    // A failure here leaves only pick(), and the calling test goes on.
    ASSERT_TRUE(wheelOpen());
    times->datePicker()->setDate(QDateTime(QDate::currentDate(), time));
    tap(confirm ? times->okButton() : times->cancelButton());
    // No waiting: the wheel must be off the window by the time the tap returns.
    EXPECT_FALSE(wheelOpen());
  }
  QColor fill(int tag) const { return choice->viewWithTag(tag)->backgroundColor(); }

  ui::Window window;
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  DetectionTimeView* times = nullptr;
  MultipleView* choice = nullptr;
  ui::Button* below = nullptr;
  int tapsBelow = 0;
  std::shared_ptr<TimeHost> host = std::make_shared<TimeHost>();
};

TEST_F(SettingRows, StoredMinutesShowUnpaddedStartLeftEndRight) {
  const QRect start = times->viewWithTag(DetectionTimeView::kStartTag)->geometry();
  const QRect end = times->viewWithTag(DetectionTimeView::kEndTag)->geometry();
  // right() is the last column inside, hence the + 1. In the row of 375 the end button stops at
  // 359 and the start button at 269, 90 further left.
  EXPECT_EQ(375 - (end.right() + 1), 16);
  EXPECT_EQ(375 - (start.right() + 1), 106);
  struct Case {
    qint64 start, end;
    const char* startText;
    const char* endText;
  };
  const Case cases[] = {
      {485, 1320, "8:5", "22:0"}, {0, 1439, "0:0", "23:59"}, {600, 61, "10:0", "1:1"}};
  for (const Case& c : cases) {
    // The minutes are split by 60 and not padded, so 485 shows as "8:5". In the last case the end,
    // 61, comes before the start, 600, and both are shown as given.
    times->delayDetectionTimeWithStartTime(c.start, c.end);
    EXPECT_EQ(title(DetectionTimeView::kStartTag), c.startText);
    EXPECT_EQ(title(DetectionTimeView::kEndTag), c.endText);
  }
}

TEST_F(SettingRows, AConfirmedTimeTitlesItsButtonPaddedAndIsReportedWithItsTag) {
  pick(DetectionTimeView::kStartTag, {8, 5}, true);
  EXPECT_EQ(title(DetectionTimeView::kStartTag), "08:05");
  pick(DetectionTimeView::kEndTag, {23, 59}, true);
  EXPECT_EQ(title(DetectionTimeView::kEndTag), "23:59");
  // Each pair is the minute and the tag of the button: 2 for the start, 1 for the end, in the
  // order they were confirmed.
  const std::vector<std::pair<qint64, qint64>> expected = {{485, 2}, {1439, 1}};
  EXPECT_EQ(host->set, expected);
}

TEST_F(SettingRows, CancelChangesNothingAndReportsNothing) {
  times->delayDetectionTimeWithStartTime(485, 1320);
  pick(DetectionTimeView::kStartTag, {9, 0}, false);
  // The unpadded form proves that the title was left alone, since a confirmed time is written with
  // two digits.
  EXPECT_EQ(title(DetectionTimeView::kStartTag), "8:5");
  EXPECT_TRUE(host->set.empty());
}

TEST_F(SettingRows, WithoutADelegateConfirmStillRetitlesAndCloses) {
  times->setDelegate({});
  pick(DetectionTimeView::kEndTag, {6, 30}, true);
  EXPECT_EQ(title(DetectionTimeView::kEndTag), "06:30");
}

TEST_F(SettingRows, BesideTheWheelATapNeitherClosesItNorReachesTheScreen) {
  tap(times->viewWithTag(DetectionTimeView::kEndTag));
  tap(below);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(wheelOpen());
  EXPECT_EQ(tapsBelow, 0);
  tap(times->cancelButton());
  // With the wheel closed the same tap counts, which shows that the button works and that the
  // wheel kept the first tap from it.
  tap(below);
  EXPECT_EQ(tapsBelow, 1);
}

TEST_F(SettingRows, AChoiceFillsOneButtonAndWhitensTheOthers) {
  EXPECT_EQ(choice->selectIndex(), 0);
  for (int tag = 1; tag <= 3; ++tag) EXPECT_FALSE(fill(tag).isValid()) << "clear before a choice";
  // From left to right the buttons carry the tags 3, 2, 1.
  EXPECT_LT(choice->viewWithTag(3)->x(), choice->viewWithTag(2)->x());
  EXPECT_LT(choice->viewWithTag(2)->x(), choice->viewWithTag(1)->x());

  // The second round taps the button already chosen, which must stay chosen and not switch off.
  for (int round = 0; round < 2; ++round) {
    tap(choice->viewWithTag(1));
    EXPECT_EQ(choice->selectIndex(), 1);
    EXPECT_EQ(fill(1), MultipleView::chosenColor());
    EXPECT_EQ(fill(2), QColor(Qt::white));
    EXPECT_EQ(fill(3), QColor(Qt::white));
  }
  choice->setSelectState(2);
  EXPECT_EQ(fill(2), MultipleView::chosenColor());
  EXPECT_EQ(fill(1), QColor(Qt::white));
  // The tags run from 1 to 3. A number on either side of them is stored, but the fill stays on the
  // last button chosen.
  for (const int outside : {0, 4}) {
    choice->setSelectState(outside);
    EXPECT_EQ(choice->selectIndex(), outside);
    EXPECT_EQ(fill(2), MultipleView::chosenColor()) << "colours stay";
  }
  choice->setSelectIndex(3);
  EXPECT_EQ(fill(3), QColor(Qt::white)) << "storing the number colours nothing";
}

}  // namespace

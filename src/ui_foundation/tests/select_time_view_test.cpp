/*
 * Drives the time sheet through taps and checks what its delegate hears, where its parts lie and
 * when it enters and leaves the window. The sheet is one object shared by the whole process, while
 * the window and the recording delegate are new for each test, so the fixture attaches them before
 * a test and detaches them after it. Showing and hiding are animated: tests either finish the
 * animations at once with settle() or wait with gone() until the sheet has left the window.
 */
#include "ui_foundation/select_time_view.h"

#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/testing/wait.h"
#include "platform/ui/animation.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

using platform::testing::waitUntil;

namespace {

struct Answers : SelectTimeViewDelegate {
  std::vector<std::pair<QString, qint64>> times;
  int cancels = 0;
  void didSelectTimeWithString(const QString& time, qint64 minute) override {
    times.emplace_back(time, minute);
  }
  void cancelSelectTime() override { ++cancels; }
};

// The one sheet of the process over a fresh key window; every test leaves it off screen.
class TimePicker : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(std::make_shared<ui::ViewController>());
    sheet.setDelegate(answers);
  }
  // The sheet outlives the window and the delegate, so it must let go of both here. The delegate
  // goes first, so that hiding reports nothing to it. gone() is called even when the sheet is not
  // shown, because a slide away may still be running.
  void TearDown() override {
    sheet.setDelegate({});
    if (sheet.isShown()) sheet.hide();
    gone();
  }
  void settle() {
    ui::finishAnimations(sheet.pickerBackView());
    ui::finishAnimations(sheet.backView());
  }
  void showAt(QTime time) {
    sheet.datePicker()->setDate(QDateTime(QDate::currentDate(), time));
    sheet.show();
    settle();
  }
  bool inWindow() const { return window.hasOverlay(&sheet); }
  // Waits because the sheet stays an overlay until its slide away ends. A failed ASSERT here
  // returns from this helper only, not from the test that called it.
  void gone() {
    ASSERT_TRUE(waitUntil([&] { return !inWindow(); }, 5000));
  }
  void tapButton(int tag) {
    ui::Button* button = sheet.viewWithTag(tag);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }

  ui::Window window;
  SelectTimeView& sheet = SelectTimeView::shareManager();
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(TimePicker, OneSheetForTheProcess) { EXPECT_EQ(&SelectTimeView::shareManager(), &sheet); }

TEST_F(TimePicker, ConfirmReportsTheTimeAsTextAndMinuteOfTheDay) {
  struct Case {
    QTime time;
    const char* text;
    qint64 minute;
  };
  // The minute counts from midnight: 08:05 is 8 × 60 + 5 = 485.
  const Case cases[] = {{{0, 0}, "00:00", 0}, {{8, 5}, "08:05", 485}, {{23, 59}, "23:59", 1439}};
  for (const Case& c : cases) {
    showAt(c.time);
    EXPECT_TRUE(inWindow());
    tapButton(SelectTimeView::kConfirmTag);
    // An ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(answers->times.empty());
    EXPECT_EQ(answers->times.back().first, c.text);
    EXPECT_EQ(answers->times.back().second, c.minute);
    gone();
  }
  EXPECT_EQ(answers->times.size(), 3u);
  EXPECT_EQ(answers->cancels, 0);
}

TEST_F(TimePicker, TheSheetFillsTheLowerHalfWithButtonsAtAQuarterAndThreeQuarters) {
  showAt({12, 0});
  const QRect panel = sheet.pickerBackView()->geometry();
  // The top is the height less its half, not the half itself, so an odd height leaves no gap at
  // the foot: 667 gives a panel of 333 starting at 334.
  EXPECT_EQ(panel,
            QRect(0, window.height() - window.height() / 2, window.width(), window.height() / 2));
  const QRect cancel = sheet.viewWithTag(SelectTimeView::kCancelTag)->geometry();
  const QRect confirm = sheet.viewWithTag(SelectTimeView::kConfirmTag)->geometry();
  EXPECT_EQ(cancel.size(), QSize(100, 50));
  EXPECT_NEAR(QRectF(cancel).center().x(), window.width() / 4.0, 1);
  EXPECT_NEAR(QRectF(confirm).center().x(), window.width() * 3 / 4.0, 1);
  EXPECT_EQ(panel.height() - (cancel.bottom() + 1), 25);
}

TEST_F(TimePicker, CancelButtonAndBackdropCancelAndAPanelTapDoesNothing) {
  showAt({12, 0});
  // Ten points below the panel's upper edge, so the tap lands on the panel and not on the
  // backdrop.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, window.height() / 2 + 10));
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(sheet.isShown()) << "a tap on the panel";
  EXPECT_EQ(answers->cancels, 0);

  tapButton(SelectTimeView::kCancelTag);
  EXPECT_EQ(answers->cancels, 1);
  gone();

  showAt({12, 0});
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 100));
  EXPECT_EQ(answers->cancels, 2) << "a tap on the backdrop";
  gone();
  EXPECT_TRUE(answers->times.empty());
}

// Covers two ways of having no delegate: one cleared beforehand, and one whose object is released
// while it is still set on the sheet.
TEST_F(TimePicker, WithoutADelegateEveryAnswerOnlyHides) {
  for (const int tag : {SelectTimeView::kCancelTag, SelectTimeView::kConfirmTag}) {
    sheet.setDelegate({});
    showAt({7, 0});
    tapButton(tag);
    gone();
  }
  sheet.setDelegate(answers);
  answers.reset();  // the screen went away without clearing the delegate
  showAt({7, 0});
  tapButton(SelectTimeView::kConfirmTag);
  gone();
}

TEST_F(TimePicker, AShowDuringTheSlideAwayWins) {
  showAt({9, 0});
  const int rest = sheet.pickerBackView()->y();
  sheet.hide();
  // Waits for the panel to move below its resting place, so that show() interrupts a slide in
  // progress and not one that has yet to start.
  ASSERT_TRUE(waitUntil([&] { return sheet.pickerBackView()->y() > rest; }, 5000))
      << "the slide is under way";
  // The show takes the slide over: the slide's end runs now, and must leave the sheet up.
  sheet.show();
  settle();
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(inWindow());
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.pickerBackView()->y(), window.height() - window.height() / 2);
}

TEST_F(TimePicker, ShowingAgainKeepsOneSheetAndHiddenItLeavesTheWindow) {
  showAt({9, 0});
  sheet.show();
  settle();
  EXPECT_EQ(window.overlays().count(&sheet), 1);
  sheet.hide();
  gone();
  EXPECT_FALSE(sheet.isVisible());
  // Nothing is settled here: the sheet must be in the window as soon as show() returns. TearDown
  // hides it again.
  sheet.show();
  EXPECT_TRUE(inWindow());
}

}  // namespace

/*
 * Sends mouse presses, moves and wheel turns to a date picker's hour and minute wheels and checks
 * the time the picker reports. The fixture shows a picker set to 8:05 for each of its tests. Since
 * the wheels keep turning after the input ends, a test waits until both have stopped before it
 * reads where they landed.
 */
#include "platform/ui/date_picker.h"

#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "platform/testing/wait.h"
#include "platform/ui/picker_wheel.h"

using platform::testing::fingerPause;
using platform::testing::waitUntil;

namespace {

class DatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picker.resize(375, 216);
    picker.show();
    picker.setDate(QDateTime(QDate::currentDate(), QTime(8, 5)));
  }
  QTime time() const { return picker.date().time(); }
  bool settled() const {
    return !picker.hourWheel()->isTurning() && !picker.minuteWheel()->isTurning();
  }
  // A slow drag of `rows` rows upwards (negative: downwards) that ends at rest.
  void drag(ui::PickerWheel* wheel, int rows) {
    QPoint at(wheel->width() / 2, wheel->height() / 2);
    QTest::mousePress(wheel, Qt::LeftButton, {}, at);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      // Multiplying before dividing keeps the integer steps even, and the tenth lands exactly
      // `rows` row heights from the start. A negative `rows` moves the pointer down.
      QTest::mouseMove(wheel, at - QPoint(0, rows * ui::PickerWheel::kRowHeight * i / steps), 20);
      fingerPause(20);
    }
    at -= QPoint(0, rows * ui::PickerWheel::kRowHeight);
    fingerPause(150);  // the finger rests before it lifts: no fling
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, at, 20);
    // A failed ASSERT here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 5000));
  }

  ui::DatePicker picker;
};

TEST(DatePicker, StartsAtTheTimeItWasMade) {
  const QTime before = QTime::currentTime();
  ui::DatePicker picker;
  const QTime shown = picker.date().time();
  EXPECT_EQ(picker.date().date(), QDate::currentDate());
  // The minute may change between the two clock readings: 9:59 noted before, 10:00 shown by the
  // picker.
  EXPECT_TRUE(shown == QTime(before.hour(), before.minute()) ||
              shown == QTime(before.hour(), before.minute()).addSecs(60));
}

TEST_F(DatePickerTest, SetDateShowsTheTimeAndTellsNobody) {
  QSignalSpy changed(&picker, &ui::DatePicker::valueChanged);
  EXPECT_EQ(time(), QTime(8, 5));
  picker.setDate(QDateTime(QDate::currentDate(), QTime(23, 59)), true);
  // The target is reported at once, while the wheels may still be turning.
  EXPECT_EQ(time(), QTime(23, 59)) << "the time it turns to";
  ASSERT_TRUE(waitUntil([&] { return settled(); }, 5000));
  EXPECT_EQ(time(), QTime(23, 59));
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(DatePickerTest, DraggingTurnsAWheelByWholeRowsAndLoops) {
  QSignalSpy changed(&picker, &ui::DatePicker::valueChanged);
  struct Case {
    bool hours;
    int rows;
    QTime from, to;
  };
  // Dragging up raises the value. A wheel that wraps carries nothing over: three rows up from
  // 12:58 give 12:01, not 13:01.
  const Case cases[] = {
      {true, 2, {8, 5}, {10, 5}},
      {true, -1, {0, 30}, {23, 30}},
      {false, -1, {12, 0}, {12, 59}},
      {false, 3, {12, 58}, {12, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.toString().toStdString());
    picker.setDate(QDateTime(QDate::currentDate(), c.from));
    drag(c.hours ? picker.hourWheel() : picker.minuteWheel(), c.rows);
    EXPECT_EQ(time().toString().toStdString(), c.to.toString().toStdString());
  }
  // One signal per drag; the `setDate` calls between them add none.
  EXPECT_EQ(changed.count(), 4);
}

TEST_F(DatePickerTest, TheMouseWheelTurnsARowPerNotchAndATapTurnsToTheTappedRow) {
  ui::PickerWheel* minutes = picker.minuteWheel();
  const QPointF middle(minutes->width() / 2.0, minutes->height() / 2.0);
  // A notch is 120 units of angle delta, so -240 is two notches down: 8:05 becomes 8:07.
  QWheelEvent down(middle, minutes->mapToGlobal(middle), {}, {0, -240}, Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(minutes, &down);
  ASSERT_TRUE(waitUntil([&] { return settled(); }, 5000));
  EXPECT_EQ(time(), QTime(8, 7));

  // One row height below the middle lies the next minute, so 8:07 turns to 8:08.
  QTest::mouseClick(minutes, Qt::LeftButton, {},
                    QPoint(int(middle.x()), int(middle.y()) + ui::PickerWheel::kRowHeight));
  ASSERT_TRUE(waitUntil([&] { return settled(); }, 5000));
  EXPECT_EQ(time(), QTime(8, 8));
  QTest::mouseClick(minutes, Qt::LeftButton, {}, middle.toPoint());
  ASSERT_TRUE(waitUntil([&] { return settled(); }, 5000));
  EXPECT_EQ(time(), QTime(8, 8)) << "a tap on the middle row keeps it";
}

}  // namespace

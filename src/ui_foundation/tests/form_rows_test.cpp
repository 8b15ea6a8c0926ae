/*
 * Tries out three form rows, holding a text field, a switch and a digits-only field, in one shown
 * window. The window has to be active, because widgets get the keyboard focus only there, and
 * clicks travel through it to the row. Small delegate hosts collect the row pointers passed to
 * them, so tests can check both how often a row reports and that it names itself.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/testing/wait.h"
#include "ui_foundation/delay_filter_view.h"
#include "ui_foundation/title_and_enter_view.h"
#include "ui_foundation/title_and_switch_view.h"

using platform::testing::waitUntil;

namespace {

struct EnterHost : TitleAndEnterViewDelegate {
  std::vector<TitleAndEnterView*> began;
  void clickTitleAndEnterView(TitleAndEnterView* view) override { began.push_back(view); }
};

struct SwitchHost : TitleAndSwitchViewDelegate {
  std::vector<TitleAndSwitchView*> changed;
  void clickSwitchButton(TitleAndSwitchView* view) override { changed.push_back(view); }
};

// Rows in a shown window, so fields can take the keyboard focus.
class Rows : public ::testing::Test {
 protected:
  void SetUp() override {
    form.resize(375, 300);
    // The rows join the form before it is shown, because a child added to a visible parent stays
    // hidden until it is shown itself.
    enter.setParent(&form);
    enter.setGeometry(0, 0, 375, 50);
    toggle.setParent(&form);
    toggle.setGeometry(0, 60, 375, 50);
    delay.setParent(&form);
    delay.setGeometry(0, 120, 375, 50);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  void focus(ui::TextField* field) {
    field->becomeFirstResponder();
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
  }

  // Declared before the rows so that it is destroyed after them. Each row then detaches itself
  // first; a form destroyed earlier would try to delete its children, which are members and not
  // heap objects.
  QWidget form;
  TitleAndEnterView enter;
  TitleAndSwitchView toggle;
  DelayFilterView delay;
};

TEST_F(Rows, TheEnterRowPutsTheFieldTenPointsRightOfAnEightyPointTitle) {
  EXPECT_EQ(enter.titleLabel()->geometry(), QRect(0, 1, 80, 48));
  EXPECT_EQ(enter.titleLabel()->alignment(), Qt::AlignRight);
  // The field starts at 80 + 10 = 90 and takes the remaining 375 − 90 = 285. One point stays free
  // above and below, so 48 of the row's 50 are used.
  EXPECT_EQ(enter.textField()->geometry(), QRect(90, 1, 285, 48));
  const QRect switchFrame = toggle.switchButton()->geometry();
  EXPECT_EQ(switchFrame.size(), QSize(51, 31));
  // QRect::right() is left + width − 1, hence the + 1 to get the true edge: 308 + 51 = 359, which
  // leaves 16.
  EXPECT_EQ(375 - (switchFrame.right() + 1), 16);
}

TEST_F(Rows, ReturnClosesTheKeyboardInBothTextRows) {
  for (ui::TextField* field : {enter.textField(), delay.textField()}) {
    focus(field);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
  }
}

TEST_F(Rows, ASecureFieldKeepsItsTextOnceWhenEditingBeginsAgain) {
  ui::TextField* field = enter.textField();
  field->setSecureTextEntry(true);
  field->setText("s3cret");
  for (int round = 0; round < 2; ++round) {
    focus(field);
    EXPECT_EQ(field->text(), "s3cret") << "not doubled";
    field->resignFirstResponder();
  }
}

TEST_F(Rows, EditingTellsTheDelegateWithTheRow) {
  auto host = std::make_shared<EnterHost>();
  // Editing first begins with no delegate set, which must pass quietly. Giving up the focus lets
  // the next call begin editing anew, so exactly one report is expected.
  focus(enter.textField());
  enter.textField()->resignFirstResponder();
  enter.setDelegate(host);
  focus(enter.textField());
  ASSERT_EQ(host->began.size(), 1u);
  EXPECT_EQ(host->began[0], &enter);
}

TEST_F(Rows, OnlyAUserTurnOfTheSwitchIsReportedWithTheRow) {
  QTest::mouseClick(toggle.switchButton(), Qt::LeftButton);
  EXPECT_TRUE(toggle.switchButton()->isOn()) << "no delegate: the switch still turns";

  auto host = std::make_shared<SwitchHost>();
  toggle.setDelegate(host);
  // The switch is on at this point, so this is a real change made by code, yet it must not be
  // reported. The two clicks after it turn the switch on and off again, giving two reports.
  toggle.switchButton()->setOn(false);
  EXPECT_TRUE(host->changed.empty());
  QTest::mouseClick(toggle.switchButton(), Qt::LeftButton);
  QTest::mouseClick(toggle.switchButton(), Qt::LeftButton);
  ASSERT_EQ(host->changed.size(), 2u);
  EXPECT_EQ(host->changed[0], &toggle);
  EXPECT_FALSE(toggle.switchButton()->isOn());
}

TEST_F(Rows, TheDelayFieldTakesDigitsOnly) {
  focus(delay.textField());
  QTest::keyClicks(delay.textField(), "1a2 -3");
  EXPECT_EQ(delay.textField()->text(), "123");
}

}  // namespace

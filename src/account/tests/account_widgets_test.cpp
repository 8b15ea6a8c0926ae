/*
 * Checks the small widgets of the sign-in and registration screens: their layout in pixels, and
 * what they report to their delegates. Each test builds a real widget, gives it a fixed size,
 * shows it and compares child geometry with worked-out numbers. The recorders store delegate calls
 * in order, so a test can compare the whole sequence after sending mouse and key events through
 * QTest.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QTest>
#include <utility>
#include <vector>

#include "account/login_tf_view.h"
#include "account/other_login_view.h"
#include "account/protocol_view.h"
#include "account/register_tf_view.h"
#include "platform/ui/style.h"

namespace account {
namespace {

// The icon takes the full row height and its width follows the picture's proportions: 40 by 20 in
// a row 40 high gives 80, and in a row 30 high gives 60. The field stays at x 50 even when the
// icon is wider than that.
TEST(LoginTFView, IconKeepsItsProportionsAndTheFieldStartsAt50) {
  LoginTFView row;
  row.resize(300, 40);
  row.show();
  EXPECT_EQ(row.headIconView()->width(), 0);
  EXPECT_EQ(row.textField()->geometry(), QRect(50, 0, 250, 40));
  EXPECT_EQ(row.textField()->palette().color(QPalette::Text).alpha(), 0);  // clear until set

  QImage wide(40, 20, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  row.setHeadImage(ui::Image(wide));
  EXPECT_EQ(row.headIconView()->geometry(), QRect(0, 0, 80, 40));
  row.resize(300, 30);
  EXPECT_EQ(row.headIconView()->width(), 60);
  EXPECT_EQ(row.textField()->x(), 50);
}

struct TapRecorder : OtherLoginViewDelegate {
  std::vector<int64_t> tags;
  void didClickOtherLoginButtonWithTag(int64_t tag) override { tags.push_back(tag); }
};

// Icons are 50 wide with gaps of 30. Two take 130, so in 375 the inset is 245 / 2 = 122 after
// integer division, and the second icon starts at 122 + 50 + 30 = 202.
TEST(OtherLoginView, IconsAreCentredAndReportTheirPosition) {
  struct Case {
    int count;
    int inset;
  };
  // Six icons would need 6 * 50 + 5 * 30 = 450, more than 375, so the inset stops at 0 and does
  // not go negative.
  const Case cases[] = {{1, (375 - 50) / 2}, {2, (375 - 130) / 2}, {6, 0}};
  for (const Case& c : cases) EXPECT_EQ(OtherLoginView::sideInset(375, c.count), c.inset);

  OtherLoginView view({"ic_wechat_pressed", "ic_facebook"}, {"ic_wechat_pressed"});
  view.resize(375, 90);
  view.show();
  auto recorder = std::make_shared<TapRecorder>();
  ASSERT_EQ(view.cells().size(), 2u);
  EXPECT_EQ(view.cells()[0]->geometry(), QRect(122, 0, 50, 50));
  EXPECT_EQ(view.cells()[1]->geometry(), QRect(202, 0, 50, 50));
  // The pressed list is shorter: the second icon has no pressed picture of its own.
  EXPECT_FALSE(view.cells()[0]->selectButton()->image(ui::Button::Highlighted).isNull());
  EXPECT_TRUE(view.cells()[1]->selectButton()->image(ui::Button::Highlighted).isNull());

  QTest::mouseClick(view.cells()[1]->selectButton(), Qt::LeftButton);  // no delegate yet
  view.setDelegate(recorder);
  QTest::mouseClick(view.cells()[1]->selectButton(), Qt::LeftButton);
  QTest::mouseClick(view.cells()[0]->selectButton(), Qt::LeftButton);
  // The click made before the delegate was set is missing, so it was neither stored nor delivered
  // later. The order is that of the clicks, not of the icons.
  EXPECT_EQ(recorder->tags, (std::vector<int64_t>{1, 0}));
}

struct RowEvents : RegisterTFViewDelegate {
  std::vector<std::pair<std::string, int64_t>> seen;
  bool allow = true;
  void didBeginEditing(ui::TextField*, int64_t tag) override { seen.push_back({"begin", tag}); }
  void didEndEditing(ui::TextField*, int64_t tag) override { seen.push_back({"end", tag}); }
  bool changeTextField(ui::TextField*, int, int, const QString&, int64_t tag) override {
    seen.push_back({"change", tag});
    return allow;
  }
};

// An empty name still shows the colon, and the title is as wide as that text plus 2. With title
// width 0 the field starts at its margin of 10, and a row 50 high leaves it 40.
TEST(RegisterTFView, TitleWidthAndFieldPlace) {
  RegisterTFView row;
  row.resize(300, 50);
  row.show();
  row.setTfName("");
  EXPECT_EQ(row.tfNameLabel()->text(), ":");
  EXPECT_DOUBLE_EQ(row.titleW(),
                   QFontMetricsF(ui::Style::systemFont(17)).horizontalAdvance(":") + 2);
  row.setTitleW(0);
  EXPECT_EQ(row.tfNameLabel()->width(), 0);
  EXPECT_EQ(row.textField()->x(), 10);
  EXPECT_EQ(row.textField()->height(), 40);
}

// The field must not lose or repeat its text when focus leaves and returns. Only the first row has
// a delegate, so what happens in the other one cannot show up among the recorded events.
TEST(RegisterTFView, EventsCarryTheRowTagAndASecureFieldKeepsItsText) {
  QWidget form;
  form.resize(300, 200);
  auto* row = new RegisterTFView(&form);
  auto* other = new RegisterTFView(&form);
  row->setGeometry(0, 0, 300, 50);
  other->setGeometry(0, 60, 300, 50);
  row->setTag(52);
  RowEvents events;
  row->setDelegate(&events);
  row->textField()->setSecureTextEntry(true);
  form.show();
  // Focus changes need a window that is really on screen, hence the wait before the first
  // setFocus.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  row->textField()->setFocus();
  QTest::keyClicks(row->textField(), "ab");
  other->textField()->setFocus();
  row->textField()->setFocus();  // entered again: the text is not put in a second time
  EXPECT_EQ(row->textField()->text(), "ab");
  // The delegate is still asked about the letter, but its false keeps the text at "ab".
  events.allow = false;
  QTest::keyClicks(row->textField(), "c");
  EXPECT_EQ(row->textField()->text(), "ab");
  QTest::keyClick(row->textField(), Qt::Key_Return);
  EXPECT_FALSE(row->textField()->hasFocus());
  for (const auto& [what, tag] : events.seen) EXPECT_EQ(tag, 52) << what;
  EXPECT_EQ(events.seen.front().first, "begin");
  EXPECT_EQ(events.seen.back().first, "end");

  // Without a delegate every change goes through.
  other->textField()->setFocus();
  QTest::keyClicks(other->textField(), "x-y");
  EXPECT_EQ(other->textField()->text(), "x-y");
}

struct TermsEvents : ProtocolViewDelegate {
  std::vector<std::pair<int64_t, bool>> seen;
  void clickProtocolViewButtonWithType(int64_t type, bool state) override {
    seen.push_back({type, state});
  }
};

// Type 1 reports the check box with its new state, and type 2 asks to read the terms.
TEST(ProtocolView, CheckBoxFlipsAndTheTextAsksToRead) {
  QWidget form;
  form.resize(375, 100);
  auto* view = new ProtocolView(&form);
  view->setGeometry(0, 50, 375, 40);
  form.show();
  EXPECT_EQ(view->selectedButton()->size(), QSize(24, 24));
  const qreal textCentre =
      view->readButton()->geometry().left() + view->readButton()->width() / 2.0;
  // The box is 24 wide and the gap 5. Centring box and text as one group moves the text's centre
  // right by (24 + 5) / 2 = 14.5.
  EXPECT_NEAR(textCentre - 375 / 2.0, 14.5, 1.0);
  // QRect::right() is the last pixel inside, so 1 is added before the gap of 5.
  EXPECT_EQ(view->selectedButton()->geometry().right() + 1 + 5, view->readButton()->x());

  auto events = std::make_shared<TermsEvents>();
  QTest::mouseClick(view->selectedButton(), Qt::LeftButton);  // no delegate: still flips
  EXPECT_TRUE(view->selectedButton()->isSelected());
  view->setDelegate(events);
  QTest::mouseClick(view->selectedButton(), Qt::LeftButton);
  QTest::mouseClick(view->hitArea(), Qt::LeftButton, {}, QPoint(1, 20));  // beside the box
  QTest::mouseClick(view->readButton(), Qt::LeftButton);
  // The first click turned the box on unheard. The next two report off and on, and the reading
  // request carries false although the box is on by then.
  EXPECT_EQ(events->seen,
            (std::vector<std::pair<int64_t, bool>>{{1, false}, {1, true}, {2, false}}));
  EXPECT_EQ(view->selectedButton()->currentTitle(), "√");
}

}  // namespace
}  // namespace account

/*
 * Checks the small controls: switch, text field, label, button, image and run loop timer. Input
 * goes in as simulated clicks and keys, and the results are read from signals, properties or the
 * pixels of a grabbed picture. A recurring rule is that a change made in code differs from one
 * made by the user: it sends no signal from the switch and does not ask the text field's delegate.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"

namespace {

TEST(Switch, SetOnInCodeSendsNothingATapFlipsAndSends) {
  ui::Switch toggle;
  toggle.show();
  QSignalSpy changed(&toggle, &ui::Switch::valueChanged);
  toggle.setOn(true);
  // The switch is off again here, so the one click below must turn it on and send true.
  toggle.setOn(false, true);
  EXPECT_EQ(changed.count(), 0);
  QTest::mouseClick(&toggle, Qt::LeftButton);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(changed.at(0).at(0).toBool());
  EXPECT_TRUE(toggle.isOn());
}

// Records every edit it is asked about, refused ones included, and allows it if the resulting text
// has at most maxLength characters.
struct Refusing : ui::TextFieldDelegate {
  struct Edit {
    int location, length;
    QString replacement;
  };
  std::vector<Edit> edits;
  int maxLength = 4;
  int returns = 0, begins = 0, ends = 0;
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override {
    edits.push_back({location, length, replacement});
    // The length after the edit: what is there, less the replaced range, plus the replacement.
    // With "abcd" in the field, typing one more gives 4 - 0 + 1 = 5 and is refused.
    return field->text().size() - length + replacement.size() <= maxLength;
  }
  bool textFieldShouldReturn(ui::TextField*) override { return ++returns, true; }
  void textFieldDidBeginEditing(ui::TextField*) override { ++begins; }
  void textFieldDidEndEditing(ui::TextField*) override { ++ends; }
};

TEST(TextField, UserEditsAskTheDelegateWithTheReplacedRange) {
  Refusing delegate;
  ui::TextField field;
  field.setDelegate(&delegate);
  field.show();
  field.activateWindow();
  field.setFocus();
  QSignalSpy changed(&field, &ui::TextField::editingChanged);

  QTest::keyClicks(&field, "abcdef");
  EXPECT_EQ(field.text(), "abcd") << "the delegate refused the fifth character";
  ASSERT_GE(delegate.edits.size(), 5u);
  EXPECT_EQ(delegate.edits[1].location, 1);
  EXPECT_EQ(delegate.edits[1].length, 0);
  EXPECT_EQ(delegate.edits[1].replacement, "b");
  // Six keys were pressed but two were refused, and a refused edit sends no change signal.
  EXPECT_EQ(changed.count(), 4);

  // With the cursor after "ab", backspace removes the "b": the delegate sees location 1, length 1
  // and an empty replacement.
  field.setCursorPosition(2);
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), "acd");
  EXPECT_EQ(delegate.edits.back().location, 1);
  EXPECT_EQ(delegate.edits.back().length, 1);
  EXPECT_EQ(delegate.edits.back().replacement, "");

  const size_t asked = delegate.edits.size();
  field.setText("a much longer text");
  EXPECT_EQ(field.text(), "a much longer text") << "text set in code is not judged";
  EXPECT_EQ(delegate.edits.size(), asked);

  QTest::keyClick(&field, Qt::Key_Return);
  EXPECT_EQ(delegate.returns, 1);
}

TEST(Label, ShrinksToFitItsWidthWhenAllowed) {
  ui::Label label("A title that is far too long for the bar");
  label.setFont(ui::Style::systemFont(20));
  label.resize(120, 30);
  EXPECT_EQ(label.displayFont().pixelSize(), 20) << "no shrinking unless asked";
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumScaleFactor(0.3);
  // The smallest size allowed is 0.3 * 20 = 6 pixels. The next check needs the title to fit 120
  // pixels at or above that size.
  EXPECT_LT(label.displayFont().pixelSize(), 20);
  EXPECT_LE(QFontMetrics(label.displayFont()).horizontalAdvance(label.text()), 120);
  // The size is worked out afresh for each text, so a short one returns to the full 20 pixels.
  label.setText("Short");
  EXPECT_EQ(label.displayFont().pixelSize(), 20);
}

TEST(Label, MultiLineHeightFollowsTheWidth) {
  ui::Label label("one two three four five six seven eight nine ten");
  label.setNumberOfLines(0);
  // Without a width there is nothing to wrap at, so the text stays on one line.
  const int oneLine = label.sizeThatFits({}).height();
  EXPECT_GT(label.sizeThatFits({80, 0}).height(), 2 * oneLine);
  label.setNumberOfLines(2);
  // At either width the text needs two lines or more, so the limit of two makes the heights equal.
  EXPECT_EQ(label.sizeThatFits({80, 0}).height(), label.sizeThatFits({150, 0}).height());
}

TEST(Label, ATextLongerThanAnyWindowIsLaidOutOnlyAsFarAsAWindowShows) {
  QString text;
  while (text.size() < (1 << 20)) text += "word ";
  ui::Label label(text);
  // Holds just the part that is laid out. Equal sizes for both labels mean that the rest of the
  // long text has no influence.
  ui::Label start(text.left(ui::Label::kMaxLaidOutLength));
  EXPECT_EQ(label.text(), text);
  for (int lines : {0, 3}) {
    label.setNumberOfLines(lines);
    start.setNumberOfLines(lines);
    EXPECT_EQ(label.sizeThatFits({200, 0}), start.sizeThatFits({200, 0})) << lines << " lines";
  }
  // It fits at no size: a shrinking one takes its smallest at once.
  label.setNumberOfLines(1);
  label.setFont(ui::Style::systemFont(20));
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumScaleFactor(0.5);
  label.resize(200, 30);
  // The floor of 0.5 * 20, although the text is still too wide at that size.
  EXPECT_EQ(label.displayFont().pixelSize(), 10);
  // Grabbing makes the label paint, which must also cope with a text of over a million characters.
  EXPECT_FALSE(label.grab().isNull());
}

TEST(Button, FallsBackToTheNormalStateAndTracksSelection) {
  ui::Button button;
  button.setTitle("Normal");
  button.setTitle("On", ui::Button::Selected);
  // A title set for the selected state has no effect until the button is selected.
  EXPECT_EQ(button.currentTitle(), "Normal");
  button.setSelected(true);
  EXPECT_EQ(button.currentTitle(), "On");
  button.setDown(true);
  EXPECT_EQ(button.state(), ui::Button::Highlighted | ui::Button::Selected);
  EXPECT_EQ(button.currentTitle(), "On") << "selected+highlighted falls back to selected";
  button.setEnabled(false);
  // No title was set for the disabled state. It falls back to the normal one, not to the selected
  // one.
  EXPECT_EQ(button.currentTitle(), "Normal");
}

// Where the pixels of one colour lie in a picture of the button.
QRect boxOf(const QImage& picture, const std::function<bool(QColor)>& match) {
  // Starts empty, and uniting with an empty rectangle gives the other one, so the box grows from
  // the first match. It stays empty if no pixel matches.
  QRect box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (match(picture.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST(Button, EdgeInsetsLiftTheTitleUnderItsImage) {
  QImage red(40, 40, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ui::Button button;
  button.resize(100, 100);
  button.setImage(ui::Image(red));
  button.setTitle("WIDE TITLE");
  button.setTitleColor(Qt::black);
  // Without a gap the image and title form a group of 40 + titleWidth, which the expected
  // positions below rely on.
  button.setSpacing(0);
  const auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 60; };
  // The limits are loose because the edges of the letters are blended with what is behind them.
  const auto isInk = [](QColor c) { return c.alpha() > 128 && c.red() < 100; };

  const QRect sideImage = boxOf(button.grab().toImage(), isRed);
  const QRect sideTitle = boxOf(button.grab().toImage(), isInk);
  EXPECT_LT(sideImage.right(), sideTitle.left());  // without insets: side by side

  const QFontMetricsF metrics(button.font());
  const qreal titleWidth = metrics.horizontalAdvance("WIDE TITLE");
  const qreal titleHeight = metrics.height();
  // A margin on one side moves the centred content by half its amount. The right margin of
  // -titleWidth shifts the image right by titleWidth / 2 and puts its centre at 50. The bottom
  // margin lifts it from 30 to 30 - (titleHeight + 5) / 2.
  button.setImageEdgeInsets(QMarginsF(0, 0, -titleWidth, titleHeight + 5));
  // The left margin of -40 shifts the title left by 20, from centre 70 to 50. The top margin of 45
  // lowers its centre by 22.5 to 72.5, so its line box starts 5 below the image.
  button.setTitleEdgeInsets(QMarginsF(-40, 45, 0, 0));
  const QImage picture = button.grab().toImage();
  const QRect image = boxOf(picture, isRed);
  const QRect title = boxOf(picture, isInk);
  EXPECT_NEAR(image.center().x(), 50, 1);
  EXPECT_NEAR(title.center().x(), 50, 2);
  EXPECT_NEAR(image.top(), 30 - (titleHeight + 5) / 2, 1);
  EXPECT_GT(title.top(), image.bottom());
  // The box measures ink, which starts some way below the top of the line box, so up to one line
  // height is allowed on top of the 5.
  EXPECT_LE(title.top() - image.bottom(), 5 + titleHeight);
}

TEST(Image, NamedWithOrWithoutAScaleSuffix) {
  const ui::Image plain = ui::Image::named("back_btn_w");
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(ui::Image::named("back_btn_w@2x").size(), plain.size());
  EXPECT_EQ(ui::Image::named("back_btn_w.png").size(), plain.size());
  // An unknown name gives a null image, which a caller can test for.
  EXPECT_TRUE(ui::Image::named("no_such_picture").isNull());
}

TEST(RunLoopTimer, ADefaultModeTimerWaitsForTheDragToEnd) {
  int fired = 0;
  ui::RunLoopTimer waits(10, false, ui::RunLoopTimer::Mode::Default, [&] { ++fired; });
  int commonFired = 0;
  ui::RunLoopTimer common(10, false, ui::RunLoopTimer::Mode::Common, [&] { ++commonFired; });
  // Stands for a drag in progress. The state is shared, so end() must follow; the checks in
  // between are EXPECTs and cannot leave the test early.
  ui::Tracking::begin();
  waits.start();
  common.start();
  // Once the common timer has fired, the loop has run for at least the same 10 ms that the waiting
  // timer was given.
  EXPECT_TRUE(platform::testing::waitUntil([&] { return commonFired == 1; }, 5000));
  platform::testing::quietFor(50);  // 5x the 10 ms timer that waits for the drag
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(waits.isValid());
  ui::Tracking::end();
  // No event loop runs between end() and this check, so the held-back timer fires inside end()
  // itself.
  EXPECT_EQ(fired, 1);
}

}  // namespace

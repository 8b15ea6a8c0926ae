/*
 * Checks how labels, the status bar, navigation bars and the blur view look, partly through their
 * properties and partly by reading pixels from rendered pictures. Where a default colour matters
 * it is measured first and compared later, so the tests do not fix the default theme. The
 * navigation bar's appearance is shared by all bars and has to be put back at the end of the test
 * that changes it.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "platform/testing/wait.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"

using platform::testing::waitUntil;

namespace {

TEST(Label, LineSpacingGoesBetweenLinesOnly) {
  ui::Label label;
  // Zero lifts the limit on lines, so all three lines of the text count towards the height.
  label.setNumberOfLines(0);
  label.setText("one\ntwo\nthree");
  const qreal line = QFontMetricsF(label.font()).height();
  EXPECT_NEAR(label.sizeThatFits({300, 0}).height(), 3 * line, 1);
  label.setLineSpacing(10);
  // Three lines have two gaps, so a spacing of 10 adds 20. The single line below has no gap and
  // adds nothing.
  EXPECT_NEAR(label.sizeThatFits({300, 0}).height(), 3 * line + 20, 1);
  label.setText("one");
  EXPECT_NEAR(label.sizeThatFits({300, 0}).height(), line, 1);
}

class FullScreen : public ui::ViewController {
 public:
  bool prefersStatusBarHidden() const override { return true; }
};

TEST(StatusBar, FollowsTheVisibleScreensPreference) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto root = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(root);
  window.setRootViewController(nav);
  EXPECT_FALSE(window.isStatusBarHidden());

  // Pushed and popped without animation, so the preference can be checked straight after the call
  // with no wait.
  nav->pushViewController(std::make_shared<FullScreen>(), false);
  EXPECT_TRUE(window.isStatusBarHidden());
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  EXPECT_FALSE(window.isStatusBarHidden()) << "a screen pushed on top shows it again";
  nav->popViewController(false);
  EXPECT_TRUE(window.isStatusBarHidden());
  nav->popViewController(false);
  EXPECT_FALSE(window.isStatusBarHidden());
}

// The bar's colour at its middle and in its bottom row (where the line under it lies), drawn
// at twice the scale as on the phone's screens, where the half-point line is one pixel.
std::pair<QColor, QColor> barColours(ui::NavigationBar* bar) {
  QImage shot(bar->size() * 2, QImage::Format_RGB32);
  // With a ratio of 2 the bar paints in its own points onto an image twice as large. The pixel
  // reads below count device pixels, so row 4 lies two points below the top.
  shot.setDevicePixelRatio(2);
  bar->render(&shot);
  return {shot.pixelColor(shot.width() / 2, 4),
          shot.pixelColor(shot.width() / 2, shot.height() - 1)};
}

TEST(NavigationBar, TheSharedLookReachesBarsMadeBeforeAndAfterIt) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto before = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window.setRootViewController(before);
  const auto [tint, line] = barColours(before->navigationBar());
  EXPECT_NE(tint, line) << "a line under the bar by default";

  // Finds the title by its text, whichever bar it belongs to. If no label carries it the colour is
  // invalid, which equals none of the expected ones.
  const auto titleColour = [](ui::NavigationBar* bar) {
    for (auto* label : bar->findChildren<ui::Label*>()) {
      if (label->text() == "Devices") return label->textColor();
    }
    return QColor();
  };
  before->topViewController()->setTitle("Devices");
  const QColor ownTitle = titleColour(before->navigationBar());

  QImage green(10, 10, QImage::Format_RGB32);
  green.fill(Qt::green);
  // With false as the second value the bottom row is expected to be as green as the rest, which
  // means there is no line under the bar.
  ui::NavigationBar::setAppearance({ui::Image(green), false, QColor(1, 2, 3)});
  auto after = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  after->topViewController()->setTitle("Devices");
  // The older controller is no longer the window's root here, but its shared pointer keeps it and
  // its bar alive for the loop below.
  window.setRootViewController(after);
  for (ui::NavigationBar* bar : {before->navigationBar(), after->navigationBar()}) {
    EXPECT_EQ(barColours(bar), std::make_pair(QColor(Qt::green), QColor(Qt::green)));
    EXPECT_EQ(titleColour(bar), QColor(1, 2, 3));
  }
  // An empty appearance brings the default back. The checks before it are EXPECTs, so a failure
  // there still reaches this line and later tests do not inherit the green bar.
  ui::NavigationBar::setAppearance({});
  EXPECT_EQ(barColours(before->navigationBar()), std::make_pair(tint, line));
  EXPECT_EQ(titleColour(before->navigationBar()), ownTitle);
}

// A window whose left half is red and right half blue under a host view with a white child;
// the blur view sits in the host below the child.
class Blur : public ::testing::Test {
 protected:
  // Siblings stack in the order they are created, so the order here sets what is below what: the
  // two halves, then the host, and inside it the blur view before the child. The host starts at y
  // 20, so the child covers (90, 40) to (110, 60) in the window's coordinates.
  void SetUp() override {
    root.resize(200, 100);
    auto* left = new ui::View(&root);
    left->setBackgroundColor(Qt::red);
    left->setGeometry(0, 0, 100, 100);
    auto* right = new ui::View(&root);
    right->setBackgroundColor(Qt::blue);
    right->setGeometry(100, 0, 100, 100);
    host = new ui::View(&root);
    host->setGeometry(0, 20, 200, 60);
    blur = new ui::VisualEffectView(host);
    blur->setGeometry(host->rect());
    auto* child = new ui::View(host);
    child->setBackgroundColor(Qt::white);
    child->setGeometry(90, 20, 20, 20);
    root.show();
  }

  QWidget root;
  ui::View* host = nullptr;
  ui::VisualEffectView* blur = nullptr;
};

TEST_F(Blur, TheBackdropIsWhatLiesBelowNotTheViewsAbove) {
  const QImage backdrop = blur->backdrop();
  ASSERT_EQ(backdrop.size(), QSize(200, 60));
  EXPECT_EQ(backdrop.pixelColor(10, 30), QColor(Qt::red));
  EXPECT_EQ(backdrop.pixelColor(190, 30), QColor(Qt::blue));
  // Host point (100, 30) lies inside the white child and in the first blue column, so blue shows
  // that the child was left out.
  EXPECT_EQ(backdrop.pixelColor(100, 30), QColor(Qt::blue)) << "not the white child above";
}

TEST_F(Blur, ThePictureIsDarkenedAndSoftAcrossEdges) {
  const QImage shown = root.grab().toImage();
  const QColor farLeft = shown.pixelColor(10, 50);
  EXPECT_LT(farLeft.red(), 200) << "darkened";
  EXPECT_GT(farLeft.red(), farLeft.blue());
  // Beside the red-blue border the two colours mix.
  const QColor border = shown.pixelColor(97, 25);
  EXPECT_GT(border.blue(), 20);
  EXPECT_GT(border.red(), 20);
  EXPECT_EQ(shown.pixelColor(100, 50), QColor(Qt::white)) << "children draw sharp on top";
}

}  // namespace

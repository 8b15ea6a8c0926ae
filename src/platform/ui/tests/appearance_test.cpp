#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "platform/testing/wait.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"

using platform::testing::waitUntil;

namespace {

TEST(Label, LineSpacingGoesBetweenLinesOnly) {
  ui::Label label;
  label.setNumberOfLines(0);
  label.setText("one\ntwo\nthree");
  const qreal line = QFontMetricsF(label.font()).height();
  EXPECT_NEAR(label.sizeThatFits({300, 0}).height(), 3 * line, 1);
  label.setLineSpacing(10);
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

  nav->pushViewController(std::make_shared<FullScreen>(), false);
  EXPECT_TRUE(window.isStatusBarHidden());
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  EXPECT_FALSE(window.isStatusBarHidden()) << "a screen pushed on top shows it again";
  nav->popViewController(false);
  EXPECT_TRUE(window.isStatusBarHidden());
  nav->popViewController(false);
  EXPECT_FALSE(window.isStatusBarHidden());
}

// A window whose left half is red and right half blue under a host view with a white child;
// the blur view sits in the host below the child.
class Blur : public ::testing::Test {
 protected:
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

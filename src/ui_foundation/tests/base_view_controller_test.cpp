/*
 * Runs a screen base class inside a real window and navigation stack, checking its grey canvas,
 * the title and back button it puts in the bar, and how going back behaves. The fixture makes one
 * screen the bottom of the stack, and tests push a second one when they need something to pop.
 * Tests that count log lines swap the process-wide log sink for a local one and remove it again
 * before they end.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/window.h"
#include "ui_foundation/base_view_controller.h"

using platform::testing::waitUntil;

namespace {

class BaseScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    nav = std::make_shared<ui::NavigationController>(root);
    window.setRootViewController(nav);
  }
  ui::Window window;
  std::shared_ptr<BaseViewController> root = std::make_shared<BaseViewController>();
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(BaseScreen, BuildsTheGreyCanvasAndABackButtonInTheBar) {
  EXPECT_EQ(root->palette().color(QPalette::Window), QColor(236, 236, 236));
  ASSERT_NE(root->backButton(), nullptr);
  EXPECT_EQ(root->backButton()->size(), QSize(44, 44));
  EXPECT_EQ(root->navigationItem()->leftBarButtonItem(), root->backButton());
  EXPECT_TRUE(root->navigationItem()->hidesBackButton());
  EXPECT_EQ(root->navigationItem()->titleView(), nullptr) << "no title, no title label";
}

TEST_F(BaseScreen, TitleGoesToAWhiteLabelInTheBar) {
  root->setTitle("Settings");
  ui::Label* label = root->customTitleLabel();
  EXPECT_EQ(root->title(), "Settings");
  EXPECT_EQ(label->text(), "Settings");
  EXPECT_EQ(label->textColor(), QColor(Qt::white));
  EXPECT_EQ(label->font().pixelSize(), 20);
  EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
  EXPECT_EQ(root->navigationItem()->titleView(), label);
  EXPECT_EQ(label->size(), label->sizeThatFits({}));
}

TEST_F(BaseScreen, BackButtonPopsAndLogsAndTheRootStays) {
  auto child = std::make_shared<BaseViewController>();
  nav->pushViewController(child, false);
  std::vector<std::string> lines;
  platform::setLogSink([&](const std::string& l) { lines.push_back(l); });
  // The stack goes from two screens to one here, and the direct call further down meets the root
  // and pops nothing. Both attempts log, which gives the two lines expected at the end.
  QTest::mouseClick(child->backButton(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }, 5000));
  root->clickBaseBackButton(nullptr);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // The sink holds a reference to the local vector, so it is removed before the assertion below,
  // which can leave the test early.
  platform::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("clickBackButton +++++, function:", 0), 0u) << lines[0];
}

TEST(BaseScreenAlone, BackWithoutANavigationStackOnlyLogs) {
  auto screen = std::make_shared<BaseViewController>();
  screen->view();
  std::vector<std::string> lines;
  platform::setLogSink([&](const std::string& l) { lines.push_back(l); });
  screen->clickBaseBackButton(screen.get());
  platform::setLogSink(nullptr);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(BaseScreen, HidingTheBackButtonSticksThroughTheBar) {
  root->setHideBackButton(true);
  EXPECT_TRUE(root->hideBackButton());
  EXPECT_FALSE(root->backButton()->isVisible());
  // A push and a pop make the bar show another screen's items and then these again, the moment at
  // which a bar managing visibility by itself would bring the button back.
  nav->pushViewController(std::make_shared<BaseViewController>(), false);
  nav->popViewController(false);
  EXPECT_FALSE(root->backButton()->isVisible()) << "the bar keeps the owner's hide";
  root->setHideBackButton(false);
  EXPECT_TRUE(root->backButton()->isVisible());
}

}  // namespace

/*
 * Tests two screens as they behave on a navigation stack in a real window: a placeholder that
 * restores the navigation bar and sets wrapped text below a picture, and an image page that hides
 * the navigation and status bars while it is on top. The Pages fixture supplies the window and a
 * stack with one screen. ImageManager builds on it by pushing the image page, so its tests start
 * two screens deep. The last test goes without a fixture, because it needs the page as the
 * window's root with no stack around it.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include <QFontMetricsF>
#include <QTest>
#include <functional>

#include "platform/testing/wait.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "ui_foundation/image_manager_view_controller.h"
#include "ui_foundation/un_done_view_controller.h"

namespace {

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    window.makeKeyAndVisible();
    window.setRootViewController(nav);
  }
  // Asks both the controller's flag and the widget, since a bar that is not flagged as hidden
  // could still be off screen.
  bool barShown() const {
    return !nav->isNavigationBarHidden() && nav->navigationBar()->isVisible();
  }

  ui::Window window;
  std::shared_ptr<BaseViewController> root = std::make_shared<BaseViewController>();
  std::shared_ptr<ui::NavigationController> nav = std::make_shared<ui::NavigationController>(root);
};

TEST_F(Pages, ThePlaceholderBringsBackTheBarWithItsBackButton) {
  // Hidden first, so that the push has something to undo; a bar that was up all along would pass
  // without proving anything.
  nav->setNavigationBarHidden(true);
  auto placeholder = std::make_shared<UNDoneViewController>();
  nav->pushViewController(placeholder, false);
  EXPECT_TRUE(barShown());
  EXPECT_TRUE(placeholder->backButton()->isVisible());
  EXPECT_EQ(placeholder->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_FALSE(placeholder->pictureView()->image().isNull()) << "ic_unfinish.jpg is found";
}

TEST_F(Pages, ThePlaceholderTextWrapsTenPointsApartInSevenTenthsOfTheWidth) {
  auto placeholder = std::make_shared<UNDoneViewController>();
  nav->pushViewController(placeholder, false);
  const int width = placeholder->width();
  const QRect picture = placeholder->pictureView()->geometry();
  EXPECT_EQ(picture.top(), 30);
  EXPECT_NEAR(picture.width(), 0.6 * width, 1);
  EXPECT_NEAR(picture.center().x(), width / 2.0, 1);

  ui::Label* label = placeholder->textLabel();
  label->setText(QString("A sentence that goes on and on. ").repeated(6));
  // Only the height changes, so the shares of the width checked below still refer to the same
  // `width`.
  placeholder->resize(placeholder->size() + QSize(0, 1));  // lays out again
  const QRect text = label->geometry();
  EXPECT_NEAR(text.width(), 0.7 * width, 1);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 20.
  EXPECT_EQ(text.top(), picture.bottom() + 1 + 20);
  const qreal line = QFontMetricsF(label->font()).height();
  const int lines = qRound((text.height() + 10) / (line + 10));
  EXPECT_GT(lines, 2);
  EXPECT_NEAR(text.height(), lines * line + (lines - 1) * 10, 1);
}

class ImageManager : public Pages {
 protected:
  void SetUp() override {
    Pages::SetUp();
    nav->pushViewController(page, false);
  }
  std::shared_ptr<ImageManagerViewController> page = std::make_shared<ImageManagerViewController>();
};

// A tap leaves, and so do the keys that go back: the page shows no back button to press.
TEST_F(ImageManager, HidesBothBarsWhileShownAndATapOrTheBackKeysLeaveAtOnce) {
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"tap", [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 500)); }},
      {"Escape", [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); }},
      {"Alt+Left", [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Left, Qt::AltModifier); }},
  };
  // The key cases send to the window's handle, and keys reach a focused widget only while the
  // window is active.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture pushed the page for the first case; each case pops it, so the later ones need a
    // new one.
    if (nav->viewControllers().size() == 1)
      nav->pushViewController(std::make_shared<ImageManagerViewController>(), false);
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(window.isStatusBarHidden());
    c.leave();
    // Checked with no wait after the event: the pop must be complete when the event has been
    // handled.
    ASSERT_EQ(nav->viewControllers().size(), 1u) << "popped";
    EXPECT_EQ(nav->topViewController()->geometry().topLeft(), QPoint(0, 0)) << "no slide";
    EXPECT_TRUE(barShown());
    EXPECT_FALSE(window.isStatusBarHidden());
  }
}

TEST_F(ImageManager, AScreenPushedOnTopGetsTheBarBack) {
  nav->pushViewController(std::make_shared<BaseViewController>(), false);
  EXPECT_TRUE(barShown());
  EXPECT_FALSE(window.isStatusBarHidden());
  nav->popViewController(false);
  EXPECT_FALSE(barShown());
}

TEST(ImageManagerAlone, ATapOutsideANavigationStackDoesNothing) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto page = std::make_shared<ImageManagerViewController>();
  window.setRootViewController(page);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 500));
  // Runs whatever the tap may have queued, so that a late reaction would show in the check of the
  // root.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(window.rootViewController(), page.get());
}

}  // namespace

/*
 * Drives a window with real mouse clicks and pixel grabs to check its overlays and the screen
 * brightness. The touch tests count clicks of a button on the root screen, so a count that stays
 * put means something above the button took the click. The overlay tests follow ownership and
 * stacking through parentWidget() and topmostSubview(). The brightness test compares one pixel of
 * the button as the level, set through ui::Screen rather than the window, goes down and up.
 */
#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QTest>

#include "platform/ui/button.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace {

TEST(Window, AnOverlayTakesEveryTouchWhileItIsUp) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto screen = std::make_shared<ui::ViewController>();
  window.setRootViewController(screen);
  // The screen is the button's Qt parent and deletes it. Qt does not show a child added to a
  // parent that is already visible, hence the show() below.
  auto* button = new ui::Button(screen.get());
  button->setGeometry(100, 300, 100, 44);
  button->show();
  int taps = 0;
  QObject::connect(button, &ui::Button::clicked, [&] { ++taps; });

  // The click lands in the button's middle: 100 + 100 / 2 = 150 and 300 + 44 / 2 = 322.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 322));
  EXPECT_EQ(taps, 1);

  ui::View overlay;
  window.addOverlay(&overlay);
  EXPECT_EQ(window.topmostSubview(), &overlay);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 322));
  EXPECT_EQ(taps, 1) << "the overlay swallowed the tap";

  window.removeOverlay(&overlay);
  EXPECT_EQ(overlay.parentWidget(), nullptr);
  EXPECT_EQ(window.topmostSubview(), screen.get());
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 322));
  EXPECT_EQ(taps, 2);
}

TEST(Window, OverlaysStackInTheOrderAddedAndADeletedOneLeavesNoTrace) {
  ui::Window window;
  window.show();
  ui::View first;
  auto* second = new ui::View;
  window.addOverlay(&first);
  window.addOverlay(second);
  EXPECT_EQ(window.topmostSubview(), second);
  window.addOverlay(&first);
  EXPECT_EQ(window.topmostSubview(), &first) << "adding again brings it to the front";
  window.removeOverlay(&first);
  EXPECT_EQ(window.topmostSubview(), second);
  delete second;
  EXPECT_TRUE(window.overlays().isEmpty());
  EXPECT_EQ(window.topmostSubview(), nullptr);
}

TEST(Window, TheWindowNeverDeletesABorrowedOverlay) {
  // Declared outside the inner scope, so it outlives the window. A window that deleted its
  // children here would free an object on the stack.
  ui::View overlay;
  {
    ui::Window window;
    window.addOverlay(&overlay);
  }
  EXPECT_EQ(overlay.parentWidget(), nullptr);
}

}  // namespace

namespace {

// The colour the window shows at a point, as the user sees it.
QColor shownAt(ui::Window& window, QPoint point) {
  // grab() renders the widget with its children, so whatever lies above the point counts in the
  // colour.
  return window.grab(QRect(point, QSize(1, 1))).toImage().pixelColor(0, 0);
}

TEST(Window, BrightnessDimsEverythingAndLetsTouchesThrough) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto screen = std::make_shared<ui::ViewController>();
  window.setRootViewController(screen);
  auto* button = new ui::Button(screen.get());
  button->setGeometry(100, 300, 100, 44);
  button->setBackgroundColor(Qt::white);
  button->show();
  int taps = 0;
  QObject::connect(button, &ui::Button::clicked, [&] { ++taps; });
  const QPoint inButton(110, 310);
  ASSERT_EQ(shownAt(window, inButton), QColor(Qt::white));

  // One above the largest channel value, so full brightness at 255 passes the first comparison.
  int lastGrey = 256;
  for (const double level : {1.0, 0.5, 0.0}) {
    SCOPED_TRACE(level);
    ui::Screen::setBrightness(level);
    EXPECT_DOUBLE_EQ(ui::Screen::brightness(), level);
    const int grey = shownAt(window, inButton).red();
    EXPECT_LT(grey, lastGrey) << "each step down is darker";
    EXPECT_GT(grey, 0) << "the darkest screen still shows its content";
    lastGrey = grey;
  }
  ui::Screen::setBrightness(-1.0);
  EXPECT_DOUBLE_EQ(ui::Screen::brightness(), 0.0);
  ui::Screen::setBrightness(2.0);
  EXPECT_DOUBLE_EQ(ui::Screen::brightness(), 1.0);
  EXPECT_EQ(shownAt(window, inButton), QColor(Qt::white)) << "full brightness leaves no veil";

  // The level is set before the overlay is added, so the veil has to stay above views that come
  // later.
  ui::Screen::setBrightness(0.3);
  ui::View overlay;
  overlay.setBackgroundColor(Qt::white);
  window.addOverlay(&overlay);
  EXPECT_LT(shownAt(window, inButton).red(), 255) << "an overlay added later is dimmed too";
  window.removeOverlay(&overlay);
  QTest::mouseClick(&window, Qt::LeftButton, {}, inButton);
  EXPECT_EQ(taps, 1) << "the veil takes no touches";
}

}  // namespace

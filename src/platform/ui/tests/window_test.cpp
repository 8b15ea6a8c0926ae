#include <gtest/gtest.h>

// Mouse events travel the real way: through the window to the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING

#include <QTest>

#include "platform/ui/button.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace {

TEST(Window, AnOverlayTakesEveryTouchWhileItIsUp) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto screen = std::make_shared<ui::ViewController>();
  window.setRootViewController(screen);
  auto* button = new ui::Button(screen.get());
  button->setGeometry(100, 300, 100, 44);
  button->show();
  int taps = 0;
  QObject::connect(button, &ui::Button::clicked, [&] { ++taps; });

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
  ui::View overlay;
  {
    ui::Window window;
    window.addOverlay(&overlay);
  }
  EXPECT_EQ(overlay.parentWidget(), nullptr);
}

}  // namespace

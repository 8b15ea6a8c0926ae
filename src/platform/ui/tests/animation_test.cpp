/*
 * Runs look animations (alpha and scale) and frame animations on real widgets and checks how they
 * end. The end callbacks append to or count in locals of the test, so an animation has to be over
 * before those locals go. A take-over differs by kind: a newer look ends the older with false,
 * while a newer frame change jumps the older to its target and ends it with true.
 */
#include "platform/ui/animation.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/testing/wait.h"

namespace {

using platform::testing::waitUntil;

struct Stage {
  QWidget parent;
  // Qt's parent ownership deletes the view with the parent. The parent is declared first because
  // the view is constructed with its address.
  QWidget* view = new QWidget(&parent);
  Stage() {
    parent.resize(200, 200);
    view->setGeometry(10, 10, 50, 50);
    // A child widget counts as visible only once its ancestors are shown, so the isVisible()
    // checks depend on this.
    parent.show();
  }
};

TEST(Animation, LookEndsOnceWithTheViewShownUnlessItFadedOut) {
  struct Case {
    ui::Look to;
    bool visible;
  };
  for (const Case& c : {Case{{1, 1}, true}, Case{{0, 1}, false}}) {
    Stage stage;
    std::vector<bool> ends;
    ui::animateLook(stage.view, {1, 1.5}, c.to, 100,
                    [&](bool finished) { ends.push_back(finished); });
    EXPECT_FALSE(stage.view->isVisible()) << "a snapshot stands in while it runs";
    const auto running = ui::runningLookAnimation(stage.view);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->ms, 100);
    EXPECT_EQ(running->from.scale, 1.5);
    EXPECT_EQ(running->to.alpha, c.to.alpha);
    ASSERT_TRUE(waitUntil([&] { return !ends.empty(); }, 5000));
    EXPECT_FALSE(ui::runningLookAnimation(stage.view));
    platform::testing::quietFor(300);  // 3x the 100 ms look: no second end
    EXPECT_EQ(ends, std::vector<bool>{true});
    EXPECT_EQ(stage.view->isVisible(), c.visible);
  }
}

TEST(Animation, ANewerLookTakesOverAndTheOlderEndsUnfinished) {
  Stage stage;
  std::vector<bool> first, second;
  ui::animateLook(stage.view, {1, 1}, {0, 1}, 200, [&](bool f) { first.push_back(f); });
  ui::animateLook(stage.view, {0, 1.5}, {1, 1}, 100, [&](bool f) { second.push_back(f); });
  // The older callback has already run here, inside the second animateLook, as no event loop
  // turned between the two.
  EXPECT_EQ(first, std::vector<bool>{false});
  ASSERT_TRUE(waitUntil([&] { return !second.empty(); }, 5000));
  platform::testing::quietFor(600);  // 3x the older 200 ms look, whose end never comes
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_EQ(second, std::vector<bool>{true});
  EXPECT_TRUE(stage.view->isVisible()) << "the older fade-out did not hide it at its end";
}

QWidget* filled(QWidget* parent, const QColor& color) {
  auto* widget = new QWidget(parent);
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  return widget;
}

TEST(Animation, AFadingOverlayCoversOnlyWhatItPaints) {
  // A toast's way: a see-through overlay over the whole window with one box on it.
  QWidget window;
  window.resize(200, 200);
  filled(&window, Qt::red)->setGeometry(window.rect());
  auto* overlay = new QWidget(&window);
  overlay->setGeometry(window.rect());
  filled(overlay, Qt::blue)->setGeometry(80, 80, 40, 40);
  window.show();
  bool ended = false;
  // Ten seconds keep the fade near its start while the frame is grabbed, so the box still has its
  // full blue.
  ui::animateLook(overlay, {1, 1}, {0, 1}, 10000, [&](bool) { ended = true; });
  const QImage frame = window.grab().toImage();
  EXPECT_EQ(frame.pixelColor(10, 10), QColor(Qt::red)) << "the window shows around the box";
  EXPECT_EQ(frame.pixelColor(100, 100), QColor(Qt::blue)) << "the box fades from opaque";
  // Ends the long fade at once, so that its callback runs while the local it writes to still
  // exists.
  ui::finishAnimations(overlay);
  EXPECT_TRUE(ended);
}

TEST(Animation, FrameReachesItsTargetAndATakeOverJumpsToTheEnd) {
  Stage stage;
  int done = 0;
  // Adding the flag counts only ends reported as finished, so an end with false would leave the
  // sum unchanged.
  ui::animateFrame(stage.view, QRect(100, 100, 80, 40), 150, [&](bool f) { done += f; });
  ui::animateFrame(stage.view, QRect(0, 0, 20, 20), 100, [&](bool f) { done += f; });
  EXPECT_EQ(done, 1);
  // The first target is in place although its 150 ms never passed, and the second animation starts
  // from there.
  EXPECT_EQ(stage.view->geometry(), QRect(100, 100, 80, 40));
  ASSERT_TRUE(waitUntil([&] { return done == 2; }, 5000));
  EXPECT_EQ(stage.view->geometry(), QRect(0, 0, 20, 20));
  ui::animateFrame(stage.view, QRect(5, 5, 10, 10), 0, [&](bool f) { done += f; });
  EXPECT_EQ(done, 3) << "no duration ends at once";
}

}  // namespace

/*
 * Checks the process-wide brightness overlay: which part of the bar its cover hides for a level,
 * how that lands on whole pixels, and when a new overlay is made. The tests share one instance, so
 * those that look at the cover set the level first.
 */
#include "live/brightness_view.h"

#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace live {
namespace {

TEST(BrightnessView, LevelsLightThatManySegments) {
  BrightnessView* view = BrightnessView::instance();
  EXPECT_EQ(view->size(), QSize(155, 155));
  struct Case {
    int64_t level;
    QRectF cover;
  };
  // The bar spans x 12 to 143 at y 131.625; each lit segment moves the cover by 8.125.
  const Case cases[] = {{0, {12, 131.625, 131, 8}},  {1, {20.125, 131.625, 122.875, 8}},
                        {8, {77, 131.625, 66, 8}},   {16, {142, 131.625, 1, 8}},
                        {-3, {12, 131.625, 131, 8}}, {40, {142, 131.625, 1, 8}}};
  // Level 8 puts the cover at 12 + 8 * 8.125 = 77 and leaves 143 - 77 = 66 of width; -3 counts as
  // 0 and 40 as 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    view->setBrightness(c.level);
    EXPECT_EQ(view->progressFrame(), c.cover);
    EXPECT_EQ(view->brightness(), std::clamp<int64_t>(c.level, 0, 16));
  }
  view->setBrightness(8);
  // Widgets sit on whole pixels: y 131.625 becomes 132.
  EXPECT_EQ(view->progressView2()->geometry(), QRect(77, 132, 66, 8));
}

TEST(BrightnessView, OnScreenTheCoverStartsWhereTheLastLitSegmentEnds) {
  BrightnessView* view = BrightnessView::instance();
  QList<ui::View*> segments;
  // findChildren keeps the order of the children, so the test needs the white views to have been
  // added from left to right.
  for (auto* child : view->findChildren<ui::View*>(Qt::FindDirectChildrenOnly)) {
    if (child->backgroundColor() == QColor(Qt::white)) segments.append(child);
  }
  ASSERT_EQ(segments.size(), 16);
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    view->setBrightness(n);
    const QRect lastLit = segments[n - 1]->geometry();
    EXPECT_EQ(view->progressView2()->x(), lastLit.x() + lastLit.width());
    if (n < 16) {
      EXPECT_LT(view->progressView2()->x(), segments[n]->x()) << "the next one is dark";
    }
  }
}

TEST(BrightnessView, OneOverlayForEveryCallerAndANewOneAfterItsParentWent) {
  BrightnessView* first = BrightnessView::instance();
  EXPECT_EQ(BrightnessView::instance(), first);
  EXPECT_EQ(first->brightnessLabel()->text(), "Brightness");

  auto screen = std::make_unique<QWidget>();
  first->setParent(screen.get());
  // Deletes `first` along with its parent, so that pointer must not be used afterwards.
  screen.reset();
  BrightnessView* next = BrightnessView::instance();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(BrightnessView::instance(), next);
}

}  // namespace
}  // namespace live

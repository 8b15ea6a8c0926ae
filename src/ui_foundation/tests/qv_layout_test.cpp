/*
 * Checks the layout helpers on plain widgets: the width and height shortcuts, and the blur view,
 * which must go in behind existing subviews and follow its parent's size.
 */
#include "ui_foundation/qv_layout.h"

#include <gtest/gtest.h>

#include "platform/ui/visual_effect_view.h"

namespace {

TEST(QvLayout, FrameShortcuts) {
  QWidget view;
  view.setGeometry(10, 20, 120, 45);
  EXPECT_EQ(qvWidth(&view), 120);
  EXPECT_EQ(qvHeight(&view), 45);
}

TEST(QvLayout, TheBlurGoesBehindEverySubviewAndKeepsToTheEdges) {
  QWidget view;
  view.resize(200, 80);
  auto* first = new QWidget(&view);
  auto* second = new QWidget(&view);
  view.show();
  ui::VisualEffectView* blur = addBlurEffectView(&view);
  // Qt keeps sibling widgets in stacking order in children(), lowest first.
  EXPECT_EQ(view.children().indexOf(blur), 0) << "lowest in the stack";
  EXPECT_LT(view.children().indexOf(blur), view.children().indexOf(first));
  EXPECT_LT(view.children().indexOf(first), view.children().indexOf(second));
  EXPECT_EQ(blur->geometry(), view.rect());
  view.resize(320, 100);
  EXPECT_EQ(blur->geometry(), QRect(0, 0, 320, 100));
}

}  // namespace

#include "media_library/snapshot_page_geometry.h"

#include <gtest/gtest.h>

namespace media_library {
namespace {

using G = SnapshotPageGeometry;
const QSizeF kPage(375, 667);

TEST(SnapshotPageGeometry, PictureAndPlaceholderFrames) {
  struct Case {
    QSizeF picture;
    QRectF fit, placeholder;
  } cases[] = {
      {{400, 300}, {0, 192.875, 375, 281.25}, {0, 192.875, 375, 281.25}},
      // Enlarged to fit, but a placeholder keeps its size.
      {{80, 60}, {0, 192.875, 375, 281.25}, {147.5, 303.5, 80, 60}},
      {{750, 2668}, {93.75, 0, 187.5, 667}, {93.75, 0, 187.5, 667}},
      // A side of 0: an empty rectangle mid-page, or the placeholder unscaled.
      {{0, 300}, {187.5, 333.5, 0, 0}, {187.5, 183.5, 0, 300}},
      // No picture at all: the zero rectangle.
      {{0, 0}, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(G::fitFrame(c.picture, kPage), c.fit)
        << c.picture.width() << "x" << c.picture.height();
    EXPECT_EQ(G::placeholderFrame(c.picture, kPage), c.placeholder)
        << c.picture.width() << "x" << c.picture.height();
  }
}

TEST(SnapshotPageGeometry, APinchSettlesAtRestAtItsScaleOrAtTheMost) {
  const std::pair<double, double> cases[] = {{0.5, 1.0},   {1.1, 1.0}, {double(1.2f), 1.0},
                                             {1.21, 1.21}, {2.0, 2.0}, {3.0, 3.0},
                                             {4.0, 3.0}};
  for (const auto& [ended, settled] : cases)
    EXPECT_DOUBLE_EQ(G::settledScale(ended), settled) << ended;
}

// The anchor is read in single precision, so centres agree to a thousandth of a point.
void expectNear(QPointF actual, QPointF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
  EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
}

TEST(SnapshotPageGeometry, AZoomedPictureLeavesNoGapAtTheCellsEdges) {
  const QSizeF cell(375, 667);
  const QPointF rest(187.5, 333.5);
  // Zoomed to 3.0 about 0.9 of its width and half its height, then moved to (100, 333.5).
  const QRectF zoomed(100 - 0.9 * 1125, 333.5 - 0.5 * 2001, 1125, 2001);
  expectNear(G::keptOnPage({100, 333.5}, zoomed, cell, 3.0, cell, rest), {262.5, 333.5});
  // Pulled down past the top: back until the top edge meets the cell's.
  const QRectF high(187.5 - 562.5, 1200 - 1000.5, 1125, 2001);
  expectNear(G::keptOnPage({187.5, 1200}, high, cell, 3.0, cell, rest), {187.5, 1000.5});
  // At 2.0 a 375 × 300 picture is 600 high: vertically it keeps its resting centre.
  const QRectF wide(187.5 - 375, 100 - 300, 750, 600);
  expectNear(G::keptOnPage({187.5, 100}, wide, QSizeF(375, 300), 2.0, cell, rest), {187.5, 333.5});
}

TEST(SnapshotPageGeometry, ClosingShrinksToAPointOnTheCentreLineElseTo100Points) {
  EXPECT_DOUBLE_EQ(G::closeScale({187.5, 40}, 375), double(0.02f));
  EXPECT_DOUBLE_EQ(G::closeScale({60, 40}, 375) * 375, 100);
  EXPECT_FALSE(G::panReceivesTouches(1.0));
  EXPECT_TRUE(G::panReceivesTouches(3.0));
}

}  // namespace
}  // namespace media_library

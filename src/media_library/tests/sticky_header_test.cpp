#include <gtest/gtest.h>

#include "media_library/qv_collection_view_flow_layout.h"

namespace media_library {
namespace {

using Kind = LayoutAttributes::Kind;

// Section 0: header at 500 (30 high), cells from 540 to 900 in two rows. Section 1: no cells,
// header at 910. Insets top and bottom 10.
QvCollectionViewFlowLayout::Flow flow() {
  QvCollectionViewFlowLayout::Flow f;
  f.numberOfItems = [](int section) { return section == 0 ? 4 : 0; };
  f.item = [](int section, int item) {
    const double top = item < 2 ? 540 : 710;
    return LayoutAttributes{Kind::Cell, section, item, QRectF(20 + (item % 2) * 177, top, 157, 190),
                            0};
  };
  f.header = [](int section) {
    return std::optional<LayoutAttributes>(
        {Kind::Header, section, 0, QRectF(0, section == 0 ? 500 : 910, 375, 30), 0});
  };
  f.sectionInset = QMarginsF(20, 10, 20, 10);
  return f;
}

double pinnedY(const std::vector<LayoutAttributes>& elements, int section) {
  for (const auto& e : elements) {
    if (e.kind == Kind::Header && e.section == section) {
      EXPECT_EQ(e.zIndex, 1);
      return e.frame.y();
    }
  }
  ADD_FAILURE() << "no header for section " << section;
  return -1;
}

TEST(StickyHeader, PinnedBetweenItsPlaceAndItsSectionsEnd) {
  struct Case {
    double offset, navHeight;
    int section;
    double y;
  } cases[] = {
      {0, 0, 0, 500},
      {500, 0, 0, 500},
      {700, 0, 0, 700},
      {880, 0, 0, 880},
      {1200, 0, 0, 880},
      {600, 64, 0, 664},
      {850, 64, 0, 880},
      // No cells: between its place (910) and its bottom plus both insets less its height.
      {0, 0, 1, 910},
      {915, 0, 1, 915},
      {1200, 0, 1, 930},
  };
  const auto f = flow();
  for (const auto& c : cases) {
    const auto elements =
        QvCollectionViewFlowLayout::pin({*f.header(c.section)}, f, c.offset, c.navHeight);
    EXPECT_DOUBLE_EQ(pinnedY(elements, c.section), c.y)
        << "offset " << c.offset << " nav " << c.navHeight << " section " << c.section;
  }
}

TEST(StickyHeader, ASectionWithCellsInTheRectangleGetsItsHeaderBack) {
  const auto f = flow();
  // Scrolled to 760: only the second row of section 0 is in the rectangle.
  const auto elements = QvCollectionViewFlowLayout::pin({f.item(0, 2), f.item(0, 3)}, f, 760, 0);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_DOUBLE_EQ(pinnedY(elements, 0), 760);
  // Cells stay as the flow placed them.
  EXPECT_EQ(elements[0].frame, f.item(0, 2).frame);
  EXPECT_EQ(elements[0].zIndex, 0);
  // A section with neither cells nor header in the rectangle gets nothing.
  EXPECT_TRUE(QvCollectionViewFlowLayout::pin({}, f, 0, 0).empty());
}

}  // namespace
}  // namespace media_library

/*
 * Works out the frame of each section header and cell of a grid, then answers lookups and
 * rectangle queries from the stored result. prepareLayout rebuilds the whole arrangement from the
 * item counts, the bounds and the public metrics. A change to any of those shows only after it has
 * run again, as the queries just read sections_.
 */
#include "platform/ui/collection_view_layout.h"

#include <algorithm>
#include <cmath>

namespace ui {

void CollectionViewFlowLayout::prepareLayout(const std::vector<int>& itemsPerSection,
                                             QSizeF bounds) {
  // Worked in the scroll direction's terms: "along" runs with the scrolling, "across" fills the
  // view's other side.
  const bool vertical = scrollDirection == ScrollDirection::Vertical;
  auto rect = [&](double across, double along, double acrossSize, double alongSize) {
    return vertical ? QRectF(across, along, acrossSize, alongSize)
                    : QRectF(along, across, alongSize, acrossSize);
  };
  const double span = vertical ? bounds.width() : bounds.height();
  const double itemAcross = vertical ? itemSize.width() : itemSize.height();
  const double itemAlong = vertical ? itemSize.height() : itemSize.width();
  const double headerAlong = vertical ? headerReferenceSize.height() : headerReferenceSize.width();
  const double insetBefore = vertical ? sectionInset.left() : sectionInset.top();
  const double insetAfter = vertical ? sectionInset.right() : sectionInset.bottom();
  const double insetStart = vertical ? sectionInset.top() : sectionInset.left();
  const double insetEnd = vertical ? sectionInset.bottom() : sectionInset.right();
  // Insets larger than the view leave no room rather than a negative one.
  const double room = std::max(0.0, span - insetBefore - insetAfter);
  // A line of n items has n - 1 spacings, so one spacing is added to the room before dividing.
  // With 375 of room, items of 50 and spacing 10, 385 / 60 gives 6 per line. At least one is kept
  // so that an item wider than the room still gets a line and the divisions by perLine below hold.
  const int perLine = std::max(1, int(std::floor((room + minimumInteritemSpacing) /
                                                 (itemAcross + minimumInteritemSpacing))));
  // The leftover is shared out: 6 items of 50 in 375 lie 15 apart. A lone item stays at the inset,
  // which also avoids dividing by zero. A short last line uses the same gap, so its items line up
  // with those before.
  const double gap = perLine > 1 ? (room - perLine * itemAcross) / (perLine - 1) : 0;

  sections_.assign(itemsPerSection.size(), {});
  double along = 0;
  for (size_t s = 0; s < itemsPerSection.size(); ++s) {
    Section& section = sections_[s];
    // A header takes the full span, outside the section's inset. Without one the optional stays
    // empty.
    if (headerAlong > 0) {
      section.header = LayoutAttributes{LayoutAttributes::Kind::Header, int(s), 0,
                                        rect(0, along, span, headerAlong), 0};
      along += headerAlong;
    }
    along += insetStart;
    const int n = std::max(0, itemsPerSection[s]);
    for (int i = 0; i < n; ++i) {
      const int line = i / perLine;
      const int place = i % perLine;
      section.items.push_back(
          {LayoutAttributes::Kind::Cell, int(s), i,
           rect(insetBefore + place * (itemAcross + gap),
                along + line * (itemAlong + minimumLineSpacing), itemAcross, itemAlong),
           0});
    }
    if (n > 0) {
      // Rounded up: 7 items at 3 per line make 3 lines with 2 spacings. An empty section skips
      // this, or it would lose one line spacing.
      const int lines = (n + perLine - 1) / perLine;
      along += lines * itemAlong + (lines - 1) * minimumLineSpacing;
    }
    along += insetEnd;
  }
  contentSize_ = vertical ? QSizeF(bounds.width(), along) : QSizeF(along, bounds.height());
}

int CollectionViewFlowLayout::numberOfItems(int section) const {
  if (section < 0 || size_t(section) >= sections_.size()) return 0;
  return int(sections_[size_t(section)].items.size());
}

std::optional<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(int section,
                                                                                  int item) const {
  // A section out of range counts as having no items, so this check covers both indices.
  if (item < 0 || item >= numberOfItems(section)) return std::nullopt;
  return sections_[size_t(section)].items[size_t(item)];
}

std::optional<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForHeader(
    int section) const {
  if (section < 0 || size_t(section) >= sections_.size()) return std::nullopt;
  return sections_[size_t(section)].header;
}

std::vector<LayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const QRectF& rect) const {
  std::vector<LayoutAttributes> out;
  for (const Section& section : sections_) {
    if (section.header && section.header->frame.intersects(rect)) out.push_back(*section.header);
    for (const LayoutAttributes& item : section.items)
      if (item.frame.intersects(rect)) out.push_back(item);
  }
  return out;
}

}  // namespace ui

/*
 * Makes section headers stick by editing the plain flow layout's answer. The override wraps the
 * layout's own queries in a Flow and hands them, with the scroll offset, to pin(). That function
 * keeps no state: it first adds headers that lie outside the rectangle, then moves each header
 * within its section.
 */
#include "qv_collection_view_flow_layout.h"

#include <algorithm>
#include <set>

#include "platform/ui/collection_view.h"

namespace media_library {

std::vector<LayoutAttributes> QvCollectionViewFlowLayout::pin(
    std::vector<LayoutAttributes> elements, const Flow& flow, double contentOffsetY,
    double navHeight) {
  using Kind = LayoutAttributes::Kind;
  // Sections with a cell in the rectangle but no header there. Being a set, it adds one header
  // however many cells a section shows.
  std::set<int> missing;
  for (const auto& e : elements)
    if (e.kind == Kind::Cell) missing.insert(e.section);
  for (const auto& e : elements)
    if (e.kind == Kind::Header) missing.erase(e.section);
  for (int section : missing)
    if (auto header = flow.header(section)) elements.push_back(*header);

  const double offset = contentOffsetY + navHeight;
  for (auto& header : elements) {
    if (header.kind != Kind::Header) continue;
    const int n = flow.numberOfItems(header.section);
    QRectF first;
    QRectF last;
    if (n >= 1) {
      first = flow.item(header.section, 0).frame;
      last = flow.item(header.section, n - 1).frame;
    } else {
      // With no cells, a zero-height frame below the header makes natural equal the header's own
      // top.
      first = last = QRectF(0, header.frame.bottom() + flow.sectionInset.top(), 0, 0);
    }
    const double h = header.frame.height();
    const double natural = first.top() - h - flow.sectionInset.top();
    const double limit = last.bottom() + flow.sectionInset.bottom() - h;
    // With natural 100 and limit 380, an offset of 50 gives 100, 200 gives 200 and 390 gives 380.
    header.frame.moveTop(std::min(std::max(offset, natural), limit));
    header.zIndex = 1;
  }
  return elements;
}

std::vector<LayoutAttributes> QvCollectionViewFlowLayout::layoutAttributesForElementsInRect(
    const QRectF& rect) const {
  Flow flow;
  flow.numberOfItems = [this](int section) { return numberOfItems(section); };
  flow.item = [this](int section, int item) { return *layoutAttributesForItem(section, item); };
  flow.header = [this](int section) { return layoutAttributesForHeader(section); };
  flow.sectionInset = sectionInset;
  const double offset = collectionView() ? collectionView()->contentOffset().y() : 0;
  return pin(ui::CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect), flow, offset,
             navHeight);
}

}  // namespace media_library

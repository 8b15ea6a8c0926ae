/*
 * Shows the items of a data source as cells, keeping widgets just for those in or near the
 * viewport. reloadData() reads the counts, has the layout compute frames and sizes the content;
 * layoutVisible() then matches the live cells and headers to the scroll offset, and runs again on
 * each scroll outside a reload. Views that leave go to pools by identifier, from which the data
 * source can dequeue them. A tap travels from the cell to itemTapped(), which selects the item and
 * tells the delegate.
 */
#include "platform/ui/collection_view.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <set>

namespace ui {
namespace {

constexpr int kTapSlop = 10;  // a press that moves further, or scrolls further, is a drag

}  // namespace

CollectionView* CollectionViewCell::collection() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* c = qobject_cast<CollectionView*>(w)) return c;
  return nullptr;
}

void CollectionViewCell::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  pressAt_ = event->position().toPoint();
  CollectionView* c = collection();
  // Positions are relative to the cell, which moves along with scrolled content, so a scroll may
  // not show in them. The offset is kept to detect it at release.
  pressOffset_ = c ? c->contentOffset() : QPoint();
}

void CollectionViewCell::mouseMoveEvent(QMouseEvent* event) {
  // Distances add both axes: 6 across and 5 down make 11, a drag. Once cleared, the press stays a
  // drag even if the pointer comes back.
  if (pressed_ && (event->position().toPoint() - pressAt_).manhattanLength() > kTapSlop)
    pressed_ = false;
}

void CollectionViewCell::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool tap = pressed_ && rect().contains(at) && (at - pressAt_).manhattanLength() <= kTapSlop;
  pressed_ = false;
  CollectionView* c = collection();
  if (tap && c && (c->contentOffset() - pressOffset_).manhattanLength() <= kTapSlop)
    c->itemTapped(this);
}

CollectionView::CollectionView(std::unique_ptr<CollectionViewFlowLayout> layout, QWidget* parent)
    : ScrollView(parent), layout_(std::move(layout)) {
  // The layout is used unchecked here and later, so it must not be null.
  layout_->setCollectionView(this);
}

CollectionView::~CollectionView() {
  // The owner that acts as delegate is usually gone by now.
  delegate_ = nullptr;
  clearVisible();
}

void CollectionView::setBackgroundColor(const QColor& color) {
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, color);
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
}

void CollectionView::registerCell(const QString& identifier,
                                  std::function<CollectionViewCell*()> make) {
  cellFactories_[identifier] = std::move(make);
}

void CollectionView::registerHeader(const QString& identifier,
                                    std::function<CollectionReusableView*()> make) {
  headerFactories_[identifier] = std::move(make);
}

template <typename View>
View* CollectionView::dequeue(QHash<QString, QList<CollectionReusableView*>>& pools,
                              const QHash<QString, std::function<View*()>>& factories,
                              const QString& id) {
  auto& pool = pools[id];
  if (!pool.isEmpty()) {
    // The cast holds because cellPool_ is filled only with cells. Only views from a pool get
    // prepareForReuse(); a newly made one does not.
    auto* view = static_cast<View*>(pool.takeLast());
    view->prepareForReuse();
    return view;
  }
  if (auto it = factories.find(id); it != factories.end()) return (*it)();
  return nullptr;
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier) {
  return dequeue(cellPool_, cellFactories_, identifier);
}

CollectionReusableView* CollectionView::dequeueReusableHeader(const QString& identifier) {
  return dequeue(headerPool_, headerFactories_, identifier);
}

void CollectionView::setAside(CollectionReusableView* view,
                              QHash<QString, QList<CollectionReusableView*>>& pools) {
  view->hide();
  if (auto* cell = qobject_cast<CollectionViewCell*>(view)) cell->setSelected(false);
  // A view without an identifier could not be dequeued again, so it is deleted, but later:
  // didEndDisplayingCell() is called with the cell after this returns.
  if (view->reuseIdentifier().isEmpty())
    view->deleteLater();
  else
    pools[view->reuseIdentifier()].append(view);
}

void CollectionView::clearVisible() {
  for (auto it = cells_.begin(); it != cells_.end(); ++it) {
    setAside(it.value(), cellPool_);
    // cells_ is being walked here, so the delegate must not change it from this call, for instance
    // by reloading.
    if (delegate_) delegate_->didEndDisplayingCell(this, it.value(), it.key());
  }
  cells_.clear();
  for (auto* header : std::as_const(headers_)) setAside(header, headerPool_);
  headers_.clear();
}

int CollectionView::numberOfItems(int section) const {
  return section >= 0 && section < numberOfSections() ? itemsPerSection_[size_t(section)] : 0;
}

void CollectionView::reloadData(std::optional<QPoint> offset) {
  clearVisible();
  itemsPerSection_.clear();
  const int sections = dataSource_ ? std::max(0, dataSource_->numberOfSections(this)) : 0;
  for (int s = 0; s < sections; ++s)
    itemsPerSection_.push_back(std::max(0, dataSource_->numberOfItems(this, s)));
  // A selection survives by position, not by content: row 4 stays selected while its section has
  // at least 5 items.
  if (selected_ && selected_->row >= numberOfItems(selected_->section)) selected_.reset();
  layout_->prepareLayout(itemsPerSection_, viewport()->size());
  const QSizeF size = layout_->collectionViewContentSize();
  // Changing the size or offset can scroll, which would lay out cells halfway through. The flag
  // holds that back until both are set, and one layoutVisible() follows.
  reloading_ = true;
  setContentSize(
      QSize(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height())))));
  if (offset) setContentOffset(*offset);
  reloading_ = false;
  layoutVisible();
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  const QRect visible(contentOffset(), viewport()->size());
  QList<IndexPath> out;
  // cells_ also holds cells in the overdraw margin, which are filtered out here.
  for (auto it = cells_.begin(); it != cells_.end(); ++it)
    if (it.value()->geometry().intersects(visible)) out.append(it.key());
  return out;
}

void CollectionView::layoutVisible() {
  if (!dataSource_) return;
  const QRectF rect = QRectF(contentOffset(), viewport()->size())
                          .adjusted(-kOverdraw, -kOverdraw, kOverdraw, kOverdraw);
  auto elements = layout_->layoutAttributesForElementsInRect(rect);
  std::set<IndexPath> wantedCells;
  std::set<int> wantedHeaders;
  for (const auto& e : elements) {
    if (e.kind == LayoutAttributes::Kind::Cell)
      wantedCells.insert(IndexPath{e.section, e.item});
    else
      wantedHeaders.insert(e.section);
  }
  // Elements that left are set aside first so the new ones can reuse them.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (wantedCells.contains(it.key())) {
      ++it;
      continue;
    }
    CollectionViewCell* cell = it.value();
    const IndexPath path = it.key();
    // Erased before the delegate hears of it, with the iterator already on the next entry.
    it = cells_.erase(it);
    setAside(cell, cellPool_);
    if (delegate_) delegate_->didEndDisplayingCell(this, cell, path);
  }
  for (auto it = headers_.begin(); it != headers_.end();) {
    if (wantedHeaders.contains(it.key())) {
      ++it;
      continue;
    }
    setAside(it.value(), headerPool_);
    it = headers_.erase(it);
  }
  const QRectF visible(contentOffset(), viewport()->size());
  // Lower zIndex comes first, so the raise() calls below leave the highest on top. Within one
  // zIndex, elements on screen come before those in the margin, so they are requested first.
  std::stable_sort(elements.begin(), elements.end(), [&](const auto& a, const auto& b) {
    const bool aShown = a.frame.intersects(visible);
    const bool bShown = b.frame.intersects(visible);
    return a.zIndex != b.zIndex ? a.zIndex < b.zIndex : aShown && !bShown;
  });
  for (const auto& e : elements) {
    CollectionReusableView* view = nullptr;
    if (e.kind == LayoutAttributes::Kind::Cell) {
      const IndexPath path{e.section, e.item};
      CollectionViewCell* cell = cells_.value(path);
      if (!cell) {
        cell = dataSource_->cellForItem(this, path);
        // Nothing is stored for a missing cell, so the data source is asked again at the next
        // layout.
        if (!cell) continue;
        cell->setParent(contentView());
        cells_.insert(path, cell);
        // A reused cell lost its selection in setAside(), so it is set from selected_ here. The
        // delegate is called before the cell gets its frame below.
        cell->setSelected(selected_ == path);
        if (delegate_) delegate_->willDisplayCell(this, cell, path);
      }
      view = cell;
    } else {
      view = headers_.value(e.section);
      if (!view) {
        view = dataSource_->viewForHeader(this, e.section);
        if (!view) continue;
        view->setParent(contentView());
        headers_.insert(e.section, view);
      }
    }
    view->setGeometry(e.frame.toRect());
    // Needed for new and reused views alike, since both setAside() and a change of parent hide a
    // widget.
    view->show();
    if (e.zIndex > 0) view->raise();
  }
}

void CollectionView::selectItem(IndexPath path) {
  // Runs before the range check, so a path that does not exist, such as row -1, just clears the
  // selection.
  if (selected_) deselectItem(*selected_);
  if (path.row < 0 || path.row >= numberOfItems(path.section)) return;
  selected_ = path;
  if (auto* cell = cellForItem(path)) cell->setSelected(true);
}

// The path is taken by value because selectItem() passes *selected_, which the reset destroys.
void CollectionView::deselectItem(IndexPath path) {
  if (selected_ == path) selected_.reset();
  if (auto* cell = cellForItem(path)) cell->setSelected(false);
}

void CollectionView::itemTapped(CollectionViewCell* cell) {
  const IndexPath none{-1, -1};
  // Finds the path by searching the live cells; a cell already set aside has none, and its tap is
  // ignored.
  const IndexPath path = cells_.key(cell, none);
  if (path == none) return;
  selectItem(path);
  if (delegate_) delegate_->didSelectItem(this, path);
}

// Brings in the item just beyond the live cells, so that the keys can move on to one that has no
// widget yet.
QWidget* CollectionView::makeNextForKeys(bool forward) {
  if (cells_.isEmpty()) return nullptr;
  IndexPath beyond = forward ? cells_.lastKey() : cells_.firstKey();
  beyond.row += forward ? 1 : -1;
  // Across sections, past empty ones.
  while (beyond.section >= 0 && beyond.section < numberOfSections() &&
         (beyond.row < 0 || beyond.row >= numberOfItems(beyond.section))) {
    // With 3 items in section 0, none in 1 and 2 in section 2, going forward from {0,2} tries
    // {0,3} and {1,0}, then stops at {2,0}. Going back from {2,0} it passes {2,-1} and {1,-1} to
    // reach {0,2}.
    beyond.section += forward ? 1 : -1;
    beyond.row = forward ? 0 : numberOfItems(beyond.section) - 1;
  }
  const auto item = layout_->layoutAttributesForItem(beyond.section, beyond.row);
  if (!item) return nullptr;
  // Scrolling reaches layoutVisible() through scrollContentsBy(), which makes the cell the next
  // line looks up.
  scrollToMake(item->frame.toAlignedRect());
  return cellForItem(beyond);
}

void CollectionView::resizeEvent(QResizeEvent* event) {
  ScrollView::resizeEvent(event);
  // The layout was prepared for the old viewport size, so the frames have to be computed anew.
  reloadData();
}

void CollectionView::scrollContentsBy(int dx, int dy) {
  ScrollView::scrollContentsBy(dx, dy);
  if (!reloading_) layoutVisible();
}

}  // namespace ui

/*
 * Keeps a scrolling grid of button cells in step with a list of shared records. Construction and
 * updateLVBtnCtrlViewWithArray both go through reloadData, which builds one cell per record and
 * hands over to layoutCells; a resize repeats the layout alone. A tap comes back through
 * didClickButtonWithIndexPath, where the index path given to the cell at reload finds the record
 * again. The state change is stored in the record first, then drawn, then reported to the
 * delegate.
 */
#include "live/live_view_button_control_view.h"

#include <cmath>

#include "platform/ui/scroll_view.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace live {

LiveViewButtonControlView::LiveViewButtonControlView(QWidget* parent)
    : ui::View(parent), collectionView_(new ui::ScrollView(this)) {
  myInit();
}

LiveViewButtonControlView::LiveViewButtonControlView(const QList<LVBButtonModelPtr>& array,
                                                     QWidget* parent)
    : ui::View(parent), dataSource_(array), collectionView_(new ui::ScrollView(this)) {
  myInit();
}

void LiveViewButtonControlView::myInit() {
  setBackgroundColor(Qt::transparent);
  collectionView_->setGeometry(rect());
  reloadData();
}

void LiveViewButtonControlView::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  // The scroll view takes its new size first, because layoutCells reads its width and viewport.
  collectionView_->setGeometry(rect());
  layoutCells();
}

void LiveViewButtonControlView::updateLVBtnCtrlViewWithArray(
    const QList<LVBButtonModelPtr>& array) {
  dataSource_ = array;
  reloadData();
}

int LiveViewButtonControlView::numberOfItemsInSection(int /*section*/) const {
  return static_cast<int>(dataSource_.size());
}

// A third of the key window, not of this view, so a view narrower than the window gets fewer than
// three to a row. Without a key window the fixed screen width stands in.
double LiveViewButtonControlView::itemWidth() const {
  const ui::Window* key = ui::Window::keyWindow();
  return (key ? key->width() : ui::Style::kScreenWidth) / 3.0;
}

void LiveViewButtonControlView::reloadData() {
  for (LVBCtrlCollectionViewCell* cell : cells_) {
    // A cell may be reloaded away from under its own tap.
    cell->hide();
    cell->setParent(nullptr);
    // Deletion waits for the event loop, so a cell whose tap handler is still on the stack stays
    // valid until that returns.
    cell->deleteLater();
  }
  cells_.clear();
  const int count = numberOfItemsInSection(0);
  for (int item = 0; item < count; ++item) {
    auto* cell = new LVBCtrlCollectionViewCell(collectionView_->contentView());
    cell->setObjectName(LVBCtrlCollectionViewCell::getString());
    if (item < dataSource_.size()) {
      cell->refreshUIWithModel(*dataSource_[item]);
      cell->setDelegate(this);
      cell->setIndexPath(ui::IndexPath{0, item});
    }
    cell->show();
    cells_.append(cell);
  }
  layoutCells();
}

void LiveViewButtonControlView::layoutCells() {
  const double width = collectionView_->width();
  const double iw = itemWidth();
  // As a flow layout: as many items to a row as fit (at least one), the room left spread
  // between them.
  const int perRow = std::max(1, static_cast<int>(std::floor(width / iw + 1e-9)));
  // With a 390-point window an item is 130 wide; a view of 300 fits two, and the 40 left over puts
  // the second at x = 170. A single column has no gap, and perRow - 1 would divide by zero.
  const double spacing = perRow > 1 ? std::max(0.0, (width - perRow * iw) / (perRow - 1)) : 0;
  for (int item = 0; item < cells_.size(); ++item) {
    const int row = item / perRow;
    const int column = item % perRow;
    const double x = column * (iw + spacing);
    // Both edges are rounded and the width is their difference, so unspaced neighbours meet
    // exactly: items of 133.33 get edges 0, 133, 267 and 400.
    const int left = static_cast<int>(std::lround(x));
    cells_[item]->setGeometry(left, kSectionInset + row * (kItemHeight + kLineSpacing),
                              static_cast<int>(std::lround(x + iw)) - left, kItemHeight);
  }
  // Rounds up: seven cells at three to a row make three rows, 2 * 20 + 3 * 80 + 2 * 10 = 300 high.
  const int rows = (static_cast<int>(cells_.size()) + perRow - 1) / perRow;
  const int height = rows == 0 ? 2 * kSectionInset
                               : 2 * kSectionInset + rows * kItemHeight + (rows - 1) * kLineSpacing;
  collectionView_->setContentSize(
      QSize(static_cast<int>(width), height).expandedTo(collectionView_->viewport()->size()));
}

LVBCtrlCollectionViewCell* LiveViewButtonControlView::cellForItemAtIndexPath(
    ui::IndexPath indexPath) const {
  if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= cells_.size()) {
    return nullptr;
  }
  return cells_[indexPath.row];
}

void LiveViewButtonControlView::didClickButtonWithIndexPath(
    std::optional<ui::IndexPath> indexPath) {
  if (!indexPath || indexPath->row < 0 || indexPath->row >= dataSource_.size()) return;
  // Held by value, not as a reference into dataSource_, since the delegate may replace the list
  // during the call below.
  const LVBButtonModelPtr record = dataSource_[indexPath->row];
  if (record->buttonType == LiveFuncButtonTypeIntercom ||
      record->buttonType == LiveFuncButtonTypeRecord) {
    record->selected = !record->selected;
    if (auto* cell = cellForItemAtIndexPath(*indexPath)) cell->refreshUIWithModel(*record);
  }
  delegate_.call([&](LiveViewButtonControlViewDelegate& d) {
    d.didSelectedItemWithType(record->buttonType, record->selected, *indexPath);
  });
}

}  // namespace live

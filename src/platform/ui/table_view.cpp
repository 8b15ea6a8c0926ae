/*
 * Shows sections of rows in a scrolling view while keeping cells only for the rows near the
 * visible part. reloadData asks for counts and heights and stores an absolute y for each row;
 * layoutVisible compares these with the scroll offset, sets aside cells that left and requests
 * those that came in. Cells set aside wait in pools by identifier until dequeueReusableCell hands
 * them out. visible_ is the one link between a cell and its row, so a cell has to be in it still
 * when enqueue runs. Selection and separators live in the table and are put back on cells by
 * dress.
 */
#include "platform/ui/table_view.h"

#include <QApplication>
#include <QPoint>
#include <QScrollBar>
#include <QScrollPrepareEvent>
#include <QVariant>
#include <algorithm>

#include "platform/ui/row_swipe.h"
#include "platform/ui/style.h"
#include "platform/ui/table_view_cell.h"

namespace ui {
namespace {

constexpr char kSetAsideAt[] = "porchlightSetAsideAt";  // the row a cell in the pool last had

// A QVariant can hold and compare a QPoint without registering a type; x is the section and y the
// row.
QVariant rowKey(IndexPath path) { return QPoint(path.section, path.row); }

}  // namespace

TableView::TableView(TableStyle style, QWidget* parent)
    : ScrollView(parent),
      style_(style),
      headerHeight_(style == TableStyle::Grouped ? 20 : 0),
      footerHeight_(style == TableStyle::Grouped ? 10 : 0),
      separatorColor_(Style::separator()),
      swipe_(new RowSwipe(this)) {
  setBackgroundColor(style == TableStyle::Grouped ? Style::background() : Style::surface());
  // The keys stop at its rows, not at the list as a whole.
  setFocusPolicy(Qt::NoFocus);
}

TableView::~TableView() { clearVisible(); }

void TableView::setSeparatorsShown(bool shown) {
  separators_ = shown;
  // Only cells in use are restyled; pooled ones are dressed when they return to a row.
  for (auto it = visible_.begin(); it != visible_.end(); ++it) dress(it.value(), it.key());
}

void TableView::setSeparatorColor(const QColor& color) {
  separatorColor_ = color;
  // Setting the flag to its own value again is a way to dress the cells in use anew.
  setSeparatorsShown(separators_);
}

void TableView::setSeparatorInsetLeft(int left) {
  separatorInset_ = left;
  setSeparatorsShown(separators_);
}

void TableView::setBackgroundColor(const QColor& color) {
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Window, color);
  viewport()->setPalette(palette);
  viewport()->setAutoFillBackground(true);
}

void TableView::setTableHeaderView(QWidget* view) {
  // The table deletes the view it had. Passing the same view again keeps it and takes up its new
  // height in the reload.
  if (tableHeader_ != view) delete tableHeader_;
  tableHeader_ = view;
  if (view) view->setParent(contentView());
  reloadData();
}

void TableView::setTableFooterView(QWidget* view) {
  if (tableFooter_ != view) delete tableFooter_;
  tableFooter_ = view;
  if (view) view->setParent(contentView());
  reloadData();
}

void TableView::registerCell(const QString& identifier, std::function<TableViewCell*()> make) {
  factories_[identifier] = std::move(make);
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) {
  auto& pool = reusePool_[identifier];
  if (!pool.isEmpty()) {
    // Taken from the end on purpose: layoutVisible moves a row's former cell there just before it
    // asks the data source for one.
    TableViewCell* cell = pool.takeLast();
    cell->prepareForReuse();
    return cell;
  }
  if (auto it = factories_.find(identifier); it != factories_.end()) return (*it)();
  // With neither a pooled cell nor a factory the result is null, and the data source has to make
  // the cell itself.
  return nullptr;
}

int TableView::numberOfRows(int section) const {
  // An unknown section counts as having no rows, so callers need no range check of their own.
  return section >= 0 && section < int(sections_.size()) ? sections_[section].rows : 0;
}

void TableView::clearVisible() {
  // The map is cleared only afterwards, because enqueue looks up each cell's row in it.
  for (TableViewCell* cell : std::as_const(visible_)) enqueue(cell);
  visible_.clear();
  // Section headers and footers are not pooled; they are deleted and asked for again.
  for (const auto& h : std::as_const(headers_)) delete h;
  for (const auto& f : std::as_const(footers_)) delete f;
  headers_.clear();
  footers_.clear();
}

void TableView::enqueue(TableViewCell* cell) {
  // A row set aside keeps the keys' focus on its place: a reload puts it back on the row made
  // there, rather than hiding it on to the next control.
  if (QWidget* focus = QApplication::focusWidget();
      focus && (focus == cell || cell->isAncestorOf(focus))) {
    // The focused control is remembered by its position among the cell's child widgets, since
    // another cell may come back for the row. The position is -1 when the cell itself had the
    // focus.
    focusedRow_ = indexPathForCell(cell);
    // A control of the row (its switch) keeps the keys across the reload its own change made.
    focusedPart_ = cell->findChildren<QWidget*>().indexOf(focus);
    focus->clearFocus();
  }
  cell->hide();
  // This clears the cell's look only. The table's own selection stays, and dress applies it to the
  // cell that next shows the row.
  cell->setSelected(false);
  cell->setHighlighted(false);
  // Without an identifier the cell could not be asked for again. Its deletion waits for the event
  // loop, as one of its own handlers may be running.
  if (cell->reuseIdentifier().isEmpty()) {
    cell->deleteLater();
  } else {
    reusePool_[cell->reuseIdentifier()].append(cell);
    const auto path = indexPathForCell(cell);
    cell->setProperty(kSetAsideAt, path ? rowKey(*path) : QVariant());
  }
}

void TableView::reloadData() {
  swipe_->reset();
  clearVisible();
  sections_.clear();
  rows_.clear();
  int y = 0;
  if (tableHeader_) {
    tableHeader_->setGeometry(0, 0, viewport()->width(), tableHeader_->height());
    tableHeader_->show();
    y = tableHeader_->height();
  }
  const int count = dataSource_ ? dataSource_->numberOfSections(this) : 0;
  sections_.resize(std::max(0, count));
  rows_.reserve(sections_.size());
  for (int s = 0; s < count; ++s) {
    Section& section = sections_[s];
    // A negative answer, or no delegate, stands for the default height, while 0 is taken as a real
    // height. Rows and footers follow the same rule.
    const int asked = delegate_ ? delegate_->heightForHeader(this, s) : -1;
    section.headerY = y;
    section.headerHeight = asked >= 0 ? asked : headerHeight_;
    y += section.headerHeight;
    // The rows of all sections share one array. With sections of 3 and 2 rows the second starts at
    // 3, so its row 1 is rows_[4].
    section.firstRow = int(rows_.size());
    section.rows = std::max(0, dataSource_->numberOfRows(this, s));
    for (int r = 0; r < section.rows; ++r) {
      const int h = delegate_ ? delegate_->heightForRow(this, {s, r}) : -1;
      // Heights add up to absolute positions: after a header of 20, two rows of 44 lie at 20 and
      // 64, the footer at 108, and with a footer of 10 the next section starts at 118.
      rows_.push_back({y, h >= 0 ? h : rowHeight_});
      y += rows_.back().height;
    }
    const int footer = delegate_ ? delegate_->heightForFooter(this, s) : -1;
    section.footerY = y;
    section.footerHeight = footer >= 0 ? footer : footerHeight_;
    y += section.footerHeight;
  }
  if (tableFooter_) {
    tableFooter_->setGeometry(0, y, viewport()->width(), tableFooter_->height());
    tableFooter_->show();
    y += tableFooter_->height();
  }
  contentHeight_ = y;
  // The selection is kept by position: it survives if that row number still exists, whatever the
  // row now shows.
  if (selected_ &&
      (selected_->section >= count || selected_->row >= numberOfRows(selected_->section))) {
    selected_.reset();
  }
  setContentSize(QSize(viewport()->width(), std::max(y, 1)));
  layoutVisible();
}

// Exchanges the cells of the given rows without asking for counts or heights, so a change in
// either needs reloadData. Rows without a cell are skipped, as they get a fresh one when they come
// into range.
void TableView::reloadRows(const QList<IndexPath>& paths) {
  for (const IndexPath& path : paths) {
    if (auto it = visible_.find(path); it != visible_.end()) {
      enqueue(it.value());
      visible_.erase(it);
    }
  }
  layoutVisible();
}

QRect TableView::rectForRow(IndexPath path) const {
  if (path.section < 0 || path.section >= int(sections_.size())) return {};
  const Section& s = sections_[path.section];
  // A path outside the table gives a null rectangle, which scrollToRow and layoutVisible test for.
  if (path.row < 0 || path.row >= s.rows) return {};
  const Row& row = rows_[s.firstRow + path.row];
  return QRect(0, row.y, viewport()->width(), row.height);
}

TableViewCell* TableView::cellForRow(IndexPath path) const { return visible_.value(path); }

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
  const int top = contentOffset().y();
  const int bottom = top + viewport()->height();
  QList<IndexPath> out;
  for (auto it = visible_.begin(); it != visible_.end(); ++it) {
    const QRect r = rectForRow(it.key());
    // visible_ also holds rows in the margin beyond the viewport, so they are filtered here.
    // QRect's bottom is its last line: a row at 0 with height 44 has bottom 43 and is out once the
    // top is 44.
    if (r.bottom() >= top && r.top() < bottom) out.append(it.key());
  }
  return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (auto it = visible_.begin(); it != visible_.end(); ++it) {
    if (it.value() == cell) return it.key();
  }
  return std::nullopt;
}

void TableView::selectRow(IndexPath path) {
  if (selected_) {
    if (auto* old = cellForRow(*selected_)) old->setSelected(false);
  }
  // The row need not have a cell now; dress marks it when one is made. The delegate hears nothing
  // of a selection made here.
  selected_ = path;
  if (auto* cell = cellForRow(path)) cell->setSelected(true);
}

void TableView::deselectRow(IndexPath path) {
  // Deselecting some other row leaves the current selection as it is.
  if (selected_ == path) selected_.reset();
  if (auto* cell = cellForRow(path)) cell->setSelected(false);
}

void TableView::scrollToRow(IndexPath path, ScrollPosition position, bool animated) {
  const QRect r = rectForRow(path);
  if (r.isNull()) return;
  int y = contentOffset().y();
  const int h = viewport()->height();
  switch (position) {
    case ScrollPosition::Top:
      y = r.top();
      break;
    case ScrollPosition::Middle:
      y = r.center().y() - h / 2;
      break;
    case ScrollPosition::Bottom:
      // The + 1 makes up for QRect's bottom lying one short of top plus height.
      y = r.bottom() + 1 - h;
      break;
    case ScrollPosition::None:
      // Scrolls as little as possible, and not at all for a row in full view. With a viewport of
      // 400 at offset 0, a row from 380 to 424 moves the offset to 24.
      if (r.top() < y) y = r.top();
      if (r.bottom() + 1 > y + h) y = r.bottom() + 1 - h;
      break;
  }
  // Content shorter than the viewport has 0 as its only offset; the inner max keeps the clamp's
  // bounds in order.
  y = std::clamp(y, 0, std::max(0, contentHeight_ - h));
  setContentOffset(QPoint(0, y), animated);
  layoutVisible();
}

void TableView::rowTapped(TableViewCell* cell) {
  const auto path = indexPathForCell(cell);
  if (!path) return;
  // The selection is set before the delegate is told, so a delegate can deselect the row again
  // from within didSelectRow.
  selectRow(*path);
  if (delegate_) delegate_->didSelectRow(this, *path);
}

void TableView::dress(TableViewCell* cell, IndexPath path) {
  const bool last = path.row == numberOfRows(path.section) - 1;
  if (!separators_) {
    cell->separatorLeft_ = -1;
  } else {
    // In a grouped table the line under a section's last row starts at the left edge, not at the
    // inset. With separators off the value is -1.
    cell->separatorLeft_ = (last && style_ == TableStyle::Grouped) ? 0 : separatorInset_;
  }
  cell->separatorColor_ = separatorColor_;
  // The keys reach a row that a tap reaches (a table with a delegate tells it of taps), and
  // one with actions, for the Menu key's context menu.
  const bool keys = delegate_ || !actionsForRow(path).isEmpty();
  cell->setFocusPolicy(keys ? Qt::TabFocus : Qt::NoFocus);
  cell->setSelected(selected_ == path);
  cell->update();
}

void TableView::layoutVisible() {
  if (!dataSource_) return;
  // The window is widened by kOverdraw above and below, so cells are made before they scroll into
  // sight.
  const int top = contentOffset().y() - kOverdraw;
  const int bottom = contentOffset().y() + viewport()->height() + kOverdraw;
  const int width = viewport()->width();
  // Rows of no height are left out, and one that merely touches the window's edge does not count
  // as inside.
  auto onScreen = [&](int y, int h) { return h > 0 && y + h > top && y < bottom; };

  // Rows that left the window are set aside first so the new ones can reuse them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    const QRect r = rectForRow(it.key());
    // The rectangle is null for a row that no longer exists, so its cell is set aside as well.
    if (r.isNull() || !onScreen(r.y(), r.height())) {
      enqueue(it.value());
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (int s = 0; s < int(sections_.size()); ++s) {
    const Section& section = sections_[s];
    const int sectionBottom = section.footerY + section.footerHeight;
    // A section wholly outside the window is passed over without a look at its rows.
    if (sectionBottom < top || section.headerY > bottom) continue;
    auto place = [&](QMap<int, QPointer<QWidget>>& views, bool header, int y, int h) {
      if (!delegate_ || h <= 0 || !onScreen(y, h)) return;
      QPointer<QWidget>& view = views[s];
      // The view is requested once and then only repositioned until clearVisible. If it was
      // deleted elsewhere the pointer reads null and it is requested anew.
      if (!view) {
        view = header ? delegate_->viewForHeader(this, s) : delegate_->viewForFooter(this, s);
        if (!view) return;
        view->setParent(contentView());
      }
      view->setGeometry(0, y, width, h);
      view->show();
    };
    place(headers_, true, section.headerY, section.headerHeight);
    for (int r = 0; r < section.rows; ++r) {
      const int y = rows_[section.firstRow + r].y;
      const int h = rows_[section.firstRow + r].height;
      if (!onScreen(y, h)) continue;
      const IndexPath path{s, r};
      TableViewCell* cell = visible_.value(path);
      if (!cell) {
        // A reload gives the row back the cell it had (the next one taken from its pool), so
        // that what points into the row, as the keys' focus kept while a screen covered the
        // list, finds that row again, not another.
        for (auto& pool : reusePool_) {
          // All the pools are searched, since the identifier the data source will ask for is not
          // known yet.
          const auto had = std::find_if(pool.cbegin(), pool.cend(), [&](const TableViewCell* c) {
            return c->property(kSetAsideAt) == rowKey(path);
          });
          if (had != pool.cend()) pool.move(had - pool.cbegin(), pool.size() - 1);
        }
        cell = dataSource_->cellForRow(this, path);
        // A row without a cell stays blank and is asked for again at the next layout.
        if (!cell) continue;
        cell->setParent(contentView());
        // Entered before the delegate is called, so that it can already find the cell by its path,
        // and the path by its cell.
        visible_.insert(path, cell);
        if (delegate_) delegate_->willDisplayCell(this, cell, path);
      }
      // Runs for cells that stayed too, so a row that stopped being the last one gets the right
      // separator.
      dress(cell, path);
      // The swipe supplies x, so a row that is pulled aside keeps its place through a layout.
      cell->setGeometry(swipe_->cellX(path), y, width, h);
      cell->show();
      if (focusedRow_ == path) {
        focusedRow_.reset();
        // The remembered control gets the focus only if that position still exists and holds a
        // visible, focusable widget; otherwise the cell gets it.
        const QList<QWidget*> parts = cell->findChildren<QWidget*>();
        QWidget* target = focusedPart_ >= 0 && focusedPart_ < parts.size() &&
                                  parts[focusedPart_]->isVisibleTo(cell) &&
                                  parts[focusedPart_]->focusPolicy() != Qt::NoFocus
                              ? parts[focusedPart_]
                              : cell;
        // Focus that has gone elsewhere in the meantime is not taken back.
        if (!QApplication::focusWidget()) target->setFocus(Qt::OtherFocusReason);
      }
    }
    place(footers_, false, section.footerY, section.footerHeight);
  }
  focusedRow_.reset();  // its row scrolled away: the focus goes with it
  swipe_->layout();
}

QList<RowAction> TableView::actionsForRow(IndexPath path) {
  return delegate_ ? delegate_->trailingActionsForRow(this, path) : QList<RowAction>();
}

std::optional<IndexPath> TableView::adjacentRow(IndexPath path, bool forward) const {
  if (forward && path.row + 1 < numberOfRows(path.section))
    return IndexPath{path.section, path.row + 1};
  if (!forward && path.row > 0) return IndexPath{path.section, path.row - 1};
  // Empty sections are stepped over: with 2, 0 and 3 rows, forward from row 1 of section 0 leads
  // to row 0 of section 2, and backward from there to row 1 of section 0.
  for (int s = path.section + (forward ? 1 : -1); s >= 0 && s < numberOfSections();
       s += forward ? 1 : -1) {
    if (const int rows = numberOfRows(s); rows > 0) return IndexPath{s, forward ? 0 : rows - 1};
  }
  return std::nullopt;
}

QWidget* TableView::makeNextForKeys(bool forward) {
  if (visible_.isEmpty()) return nullptr;
  // The map is sorted by path, so its first and last keys are the edges of the rows that have
  // cells.
  const auto beyond = adjacentRow(forward ? visible_.lastKey() : visible_.firstKey(), forward);
  if (!beyond) return nullptr;
  // Scrolling runs layoutVisible through scrollContentsBy, which makes the cell looked up next.
  // The result is null if the data source gave none.
  scrollToMake(rectForRow(*beyond));
  return cellForRow(*beyond);
}

std::optional<IndexPath> TableView::indexPathForOpenRow() const { return swipe_->openRow(); }

void TableView::closeRowActions(bool animated) { swipe_->close(animated); }

bool TableView::viewportEvent(QEvent* event) {
  // QScroller sends this event when a gesture begins, so the swipe learns the starting point
  // before any scrolling. The event still goes on to the base class.
  if (event->type() == QEvent::ScrollPrepare) {
    swipe_->pressed(static_cast<QScrollPrepareEvent*>(event)->startPos().toPoint());
  }
  return ScrollView::viewportEvent(event);
}

void TableView::resizeEvent(QResizeEvent* event) {
  ScrollView::resizeEvent(event);
  // A new width changes the geometry of the rows and may change their heights, so everything is
  // measured again. A change of height alone leaves the stored positions valid.
  if (contentView()->width() != viewport()->width()) reloadData();
}

void TableView::scrollContentsBy(int dx, int dy) {
  ScrollView::scrollContentsBy(dx, dy);
  // Scroll bars, gestures and code all move the content through here, which keeps the cells in
  // step with the offset.
  layoutVisible();
}

}  // namespace ui

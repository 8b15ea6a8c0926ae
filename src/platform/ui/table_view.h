#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/scroll_view.h"

namespace ui {

class RowSwipe;
class TableView;
class TableViewCell;

struct IndexPath {
  int section = 0;
  int row = 0;
  bool operator==(const IndexPath&) const = default;
  auto operator<=>(const IndexPath&) const = default;
};

// A button behind a row, uncovered by sliding the row left, and an entry of the row's context
// menu. Destructive ones are red; `color`, when valid, replaces the style's colour.
struct RowAction {
  enum class Style { Default, Destructive };
  QString title;
  Style style = Style::Default;
  std::function<void(IndexPath)> handler;
  QColor color = {};
};

// Where a table's rows come from. The owner of the table usually implements it, and outlives
// the table.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView*) { return 1; }
  virtual int numberOfRows(TableView* table, int section) = 0;
  // A row's cell, usually from `dequeueReusableCell`.
  virtual TableViewCell* cellForRow(TableView* table, IndexPath path) = 0;
};

// What a table asks and tells about sizes and taps. A negative height means the table's own.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual int heightForRow(TableView*, IndexPath) { return -1; }
  virtual int heightForHeader(TableView*, int /*section*/) { return -1; }
  virtual int heightForFooter(TableView*, int /*section*/) { return -1; }
  virtual QWidget* viewForHeader(TableView*, int /*section*/) { return nullptr; }
  virtual QWidget* viewForFooter(TableView*, int /*section*/) { return nullptr; }
  virtual void willDisplayCell(TableView*, TableViewCell*, IndexPath) {}
  virtual void didSelectRow(TableView*, IndexPath) {}
  // The row's actions, the first at the trailing edge; none leaves the row fixed.
  virtual QList<RowAction> trailingActionsForRow(TableView*, IndexPath) { return {}; }
};

// A list of sections of rows. Rows are widgets of exact heights, made only while on screen
// and reused by identifier as they scroll in and out.
class TableView : public ScrollView {
  Q_OBJECT

 public:
  enum class TableStyle { Plain, Grouped };
  enum class ScrollPosition { None, Top, Middle, Bottom };

  explicit TableView(TableStyle style = TableStyle::Plain, QWidget* parent = nullptr);
  ~TableView() override;

  void setDataSource(TableViewDataSource* source) { dataSource_ = source; }
  void setDelegate(TableViewDelegate* delegate) { delegate_ = delegate; }
  TableStyle style() const { return style_; }

  void setRowHeight(int height) { rowHeight_ = height; }
  int rowHeight() const { return rowHeight_; }
  void setSectionHeaderHeight(int height) { headerHeight_ = height; }
  void setSectionFooterHeight(int height) { footerHeight_ = height; }
  void setSeparatorsShown(bool shown);
  void setSeparatorColor(const QColor& color);
  void setSeparatorInsetLeft(int left);
  void setBackgroundColor(const QColor& color);
  void setTableHeaderView(QWidget* view);
  void setTableFooterView(QWidget* view);
  QWidget* tableHeaderView() const { return tableHeader_; }

  // Rows made by `make` for an identifier `dequeueReusableCell` may be asked for.
  void registerCell(const QString& identifier, std::function<TableViewCell*()> make);
  // A row set aside when it scrolled off (prepared for reuse), a new registered one, or null.
  TableViewCell* dequeueReusableCell(const QString& identifier);

  void reloadData();
  void reloadRows(const QList<IndexPath>& paths);
  int numberOfSections() const { return int(sections_.size()); }
  int numberOfRows(int section) const;
  QRect rectForRow(IndexPath path) const;
  // The row's cell while it is on screen, else null.
  TableViewCell* cellForRow(IndexPath path) const;
  QList<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRow(IndexPath path);
  void deselectRow(IndexPath path);
  void scrollToRow(IndexPath path, ScrollPosition position, bool animated);

  // A tap that landed on a row (not a drag): selects it and tells the delegate.
  void rowTapped(TableViewCell* cell);

  // Row actions: a leftward drag on a row slides it over its action buttons; one row at a time
  // stays open, until a click elsewhere, a scroll or the window's end of editing.
  std::optional<IndexPath> indexPathForOpenRow() const;
  void closeRowActions(bool animated = true);

  QWidget* makeNextForKeys(bool forward) override;
  bool scrollToEdgeForKeys(bool forward) override { return scrollToEdge(forward); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // A section's rows are `rows` places of rows_ from `firstRow`: one array for all of them, as
  // an array per section cost a list of thousands of sections a tenth of a second per reload.
  struct Section {
    int headerY = 0, headerHeight = 0;
    int footerY = 0, footerHeight = 0;
    int firstRow = 0, rows = 0;
  };
  struct Row {
    int y = 0, height = 0;
  };
  void layoutVisible();
  // The row after `path` (`forward`) or before it, across sections.
  std::optional<IndexPath> adjacentRow(IndexPath path, bool forward) const;
  void enqueue(TableViewCell* cell);
  void clearVisible();
  void dress(TableViewCell* cell, IndexPath path);
  friend class RowSwipe;
  friend class TableViewCell;
  QList<RowAction> actionsForRow(IndexPath path);

  TableStyle style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  int rowHeight_ = 44;
  int headerHeight_;
  int footerHeight_;
  std::vector<Section> sections_;
  std::vector<Row> rows_;
  int contentHeight_ = 0;
  QMap<IndexPath, TableViewCell*> visible_;
  QHash<QString, QList<TableViewCell*>> reusePool_;
  QHash<QString, std::function<TableViewCell*()>> factories_;
  QMap<int, QPointer<QWidget>> headers_, footers_;
  QPointer<QWidget> tableHeader_, tableFooter_;
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> focusedRow_;  // the row that had the focus as it was set aside
  qsizetype focusedPart_ = -1;           // which of its controls had it; -1 the row itself
  bool separators_ = true;
  QColor separatorColor_;
  int separatorInset_ = 15;
  RowSwipe* swipe_;
};

}  // namespace ui

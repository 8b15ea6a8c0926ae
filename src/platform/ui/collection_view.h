#pragma once

#include <QColor>
#include <QHash>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/collection_view_layout.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"

namespace ui {

class CollectionView;

// A grid's section header, or the base of its cells: handed out by identifier and set aside
// for reuse when it scrolls away.
class CollectionReusableView : public QWidget {
  Q_OBJECT

 public:
  explicit CollectionReusableView(const QString& reuseIdentifier = QString(),
                                  QWidget* parent = nullptr)
      : QWidget(parent), reuseIdentifier_(reuseIdentifier) {}
  QString reuseIdentifier() const { return reuseIdentifier_; }
  // Called before a reused view is handed out again.
  virtual void prepareForReuse() {}

 private:
  QString reuseIdentifier_;
};

// A grid's item. A tap on it (not a drag) selects its item and tells the grid's delegate.
class CollectionViewCell : public CollectionReusableView {
  Q_OBJECT

 public:
  using CollectionReusableView::CollectionReusableView;
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CollectionView* collection() const;
  bool selected_ = false;
  bool pressed_ = false;
  QPoint pressAt_;
  QPoint pressOffset_;
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView*) { return 1; }
  virtual int numberOfItems(CollectionView* view, int section) = 0;
  // An item's cell, usually from `dequeueReusableCell`.
  virtual CollectionViewCell* cellForItem(CollectionView* view, IndexPath path) = 0;
  // A section's header, usually from `dequeueReusableHeader`; asked only when the layout has
  // one for the section.
  virtual CollectionReusableView* viewForHeader(CollectionView*, int /*section*/) {
    return nullptr;
  }
};

class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;
  virtual void willDisplayCell(CollectionView*, CollectionViewCell*, IndexPath) {}
  // The cell left the screen and waits for reuse.
  virtual void didEndDisplayingCell(CollectionView*, CollectionViewCell*, IndexPath) {}
  virtual void didSelectItem(CollectionView*, IndexPath) {}
};

// A grid of sections of cells placed by a flow layout. Cells and headers are made only while
// on screen and reused by identifier as they scroll in and out; the layout is asked again on
// every scroll, in either direction, so it may move elements with the offset. One item at a
// time may be selected.
class CollectionView : public ScrollView {
  Q_OBJECT

 public:
  explicit CollectionView(std::unique_ptr<CollectionViewFlowLayout> layout,
                          QWidget* parent = nullptr);
  ~CollectionView() override;

  void setDataSource(CollectionViewDataSource* source) { dataSource_ = source; }
  void setDelegate(CollectionViewDelegate* delegate) { delegate_ = delegate; }
  CollectionViewFlowLayout* collectionViewLayout() const { return layout_.get(); }
  void setBackgroundColor(const QColor& color);

  void registerCell(const QString& identifier, std::function<CollectionViewCell*()> make);
  void registerHeader(const QString& identifier, std::function<CollectionReusableView*()> make);
  CollectionViewCell* dequeueReusableCell(const QString& identifier);
  CollectionReusableView* dequeueReusableHeader(const QString& identifier);

  // Lays everything out afresh; with `offset`, the content is moved there (as far as its new
  // size allows) before any cell is handed out.
  void reloadData(std::optional<QPoint> offset = std::nullopt);
  int numberOfSections() const { return int(itemsPerSection_.size()); }
  int numberOfItems(int section) const;
  // The item's cell while it is on screen, else null.
  CollectionViewCell* cellForItem(IndexPath path) const { return cells_.value(path); }
  CollectionReusableView* headerForSection(int section) const { return headers_.value(section); }
  QList<IndexPath> indexPathsForVisibleItems() const;
  // Lays the visible elements out again for the current offset; cells on screen are handed
  // out before those of the margin around it.
  void layoutVisible();
  std::optional<IndexPath> indexPathForSelectedItem() const { return selected_; }
  void selectItem(IndexPath path);
  void deselectItem(IndexPath path);
  // A tap that landed on a cell: selects its item and tells the delegate.
  void itemTapped(CollectionViewCell* cell);

  QWidget* makeNextForKeys(bool forward) override;
  bool scrollToEdgeForKeys(bool forward) override { return scrollToEdge(forward); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  template <typename View>
  View* dequeue(QHash<QString, QList<CollectionReusableView*>>& pools,
                const QHash<QString, std::function<View*()>>& factories, const QString& id);
  void setAside(CollectionReusableView* view,
                QHash<QString, QList<CollectionReusableView*>>& pools);
  void clearVisible();

  std::unique_ptr<CollectionViewFlowLayout> layout_;
  CollectionViewDataSource* dataSource_ = nullptr;
  CollectionViewDelegate* delegate_ = nullptr;
  std::vector<int> itemsPerSection_;
  bool reloading_ = false;
  std::optional<IndexPath> selected_;
  QMap<IndexPath, CollectionViewCell*> cells_;
  QMap<int, CollectionReusableView*> headers_;
  QHash<QString, QList<CollectionReusableView*>> cellPool_, headerPool_;
  QHash<QString, std::function<CollectionViewCell*()>> cellFactories_;
  QHash<QString, std::function<CollectionReusableView*()>> headerFactories_;
};

}  // namespace ui

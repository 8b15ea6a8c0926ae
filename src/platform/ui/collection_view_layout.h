#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace ui {

class CollectionView;

// One element of a grid's layout: a cell or a section header.
struct LayoutAttributes {
  enum class Kind { Cell, Header };
  Kind kind = Kind::Cell;
  int section = 0;
  int item = 0;
  QRectF frame;
  int zIndex = 0;
};

// Places a grid's cells in lines: rows that fill the width when scrolling vertically, columns
// that fill the height when scrolling horizontally, each section after its header and within
// its inset. Extra room in a line goes evenly between its items.
class CollectionViewFlowLayout {
 public:
  enum class ScrollDirection { Vertical, Horizontal };

  virtual ~CollectionViewFlowLayout() = default;

  ScrollDirection scrollDirection = ScrollDirection::Vertical;
  QSizeF itemSize{50, 50};
  // Only the height counts when scrolling vertically, only the width horizontally; 0: none.
  QSizeF headerReferenceSize;
  double minimumLineSpacing = 10;
  double minimumInteritemSpacing = 10;
  QMarginsF sectionInset;

  // Computes every element for the grid's sections and bounds; the grid calls it on reload
  // and resize.
  void prepareLayout(const std::vector<int>& itemsPerSection, QSizeF bounds);
  QSizeF collectionViewContentSize() const { return contentSize_; }
  int numberOfItems(int section) const;
  std::optional<LayoutAttributes> layoutAttributesForItem(int section, int item) const;
  std::optional<LayoutAttributes> layoutAttributesForHeader(int section) const;
  // The elements that meet `rect`, asked again on every scroll.
  virtual std::vector<LayoutAttributes> layoutAttributesForElementsInRect(const QRectF& rect) const;

  void setCollectionView(CollectionView* view) { view_ = view; }
  CollectionView* collectionView() const { return view_; }

 private:
  struct Section {
    std::optional<LayoutAttributes> header;
    std::vector<LayoutAttributes> items;
  };
  std::vector<Section> sections_;
  QSizeF contentSize_;
  CollectionView* view_ = nullptr;
};

}  // namespace ui

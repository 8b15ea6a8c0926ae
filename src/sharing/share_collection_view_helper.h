/*
 * Declares a widget that feeds its own collection view: it answers for the item count, the cells
 * and the selection, so the view needs no outside data source.
 */
#pragma once

#include <QWidget>

#include "platform/ui/collection_view.h"

namespace ui {
class Label;
}

namespace sharing {

// A title over a sideways strip of ten sample share targets.
class ShareCollectionViewHelper : public QWidget,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
  Q_OBJECT

 public:
  // Given for whatever section is asked, as numberOfItems ignores its section argument.
  static constexpr int kItems = 10;

  ShareCollectionViewHelper();
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::CollectionView* collectionView() const { return collectionView_; }

  int numberOfItems(ui::CollectionView*, int) override { return kItems; }
  ui::CollectionViewCell* cellForItem(ui::CollectionView* collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView* collection, ui::IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Both children are created in the constructor with this widget as parent and are not deleted
  // here.
  ui::Label* titleLabel_;
  ui::CollectionView* collectionView_;
};

}  // namespace sharing

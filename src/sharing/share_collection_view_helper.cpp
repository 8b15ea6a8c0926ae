/*
 * Lays a title above a horizontal strip and acts as the data source and delegate of that strip.
 * Cells come from the reuse name registered in the constructor, and a selection is only logged.
 */
#include "sharing/share_collection_view_helper.h"

#include <QResizeEvent>

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/label.h"
#include "sharing/share_collection_view_cell.h"

namespace sharing {

ShareCollectionViewHelper::ShareCollectionViewHelper()
    : titleLabel_(new ui::Label(platform::Strings::get("ShareTargetsTitle"), this)),
      collectionView_(new ui::CollectionView(shareLineLayout(), this)) {
  // Without this a plain child QWidget would not paint the palette's window colour.
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  titleLabel_->setBackgroundColor(Qt::transparent);
  collectionView_->setBackgroundColor(Qt::white);
  // Registered before the data source is set, so the factory is there when cellForItem first
  // dequeues by this name.
  collectionView_->registerCell(ShareCollectionViewCell::getString(),
                                [] { return new ShareCollectionViewCell; });
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
}

void ShareCollectionViewHelper::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  titleLabel_->setGeometry(8, 0, std::max(0, width() - 8), 30);
  // The height equals the 100-point item height of shareLineLayout; with the 30-point title the
  // widget needs 130 points.
  collectionView_->setGeometry(0, 30, width(), 100);
  collectionView_->reloadData();
}

ui::CollectionViewCell* ShareCollectionViewHelper::cellForItem(ui::CollectionView* collection,
                                                               ui::IndexPath) {
  // Returned as dequeued, so the entries show the cell's own placeholder icon and title.
  return collection->dequeueReusableCell(ShareCollectionViewCell::getString());
}

void ShareCollectionViewHelper::didSelectItem(ui::CollectionView*, ui::IndexPath path) {
  DLOG("didSelectItemAtIndexPath:%d", path.row);
}

}  // namespace sharing

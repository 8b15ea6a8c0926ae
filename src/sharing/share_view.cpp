/*
 * Builds a sheet once, in the constructor, and places its parts on each resize: a dimmed backdrop,
 * a grey plate, one row of icons and a cancel button. The collection view asks this class for its
 * cells, which are filled from the entry list. Taps go out through the delegate, an icon as its
 * plain index and the cancel as a call of its own.
 */
#include "sharing/share_view.h"

#include <QResizeEvent>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/touch_stop_view.h"
#include "platform/ui/view.h"
#include "sharing/share_collection_view_cell.h"

namespace sharing {

ShareView::ShareView() {
  setAttribute(Qt::WA_TranslucentBackground);
  myInit();
}

void ShareView::myInit() {
  // The entries share one picture and differ in their text. Their order matters, since the
  // position, 0 to 2, is what the delegate receives as the type.
  for (const char* key : {"DeviceLanguage7", "DeviceLanguage8", "DeviceLanguage9"})
    iconDataSource_.push_back(
        {QStringLiteral("btn_largeimagelayer_weixin@2x"), platform::Strings::get(key)});
  // Nothing behind the sheet gets its touches.
  auto* backdrop = new ui::TouchStopView(this);
  // The backdrop is created first because later siblings stack above it; 153 of 255 is 60 percent
  // black.
  backdrop->setBackgroundColor(QColor(0, 0, 0, 153));
  backdrop_ = backdrop;
  auto* plate = new ui::View(this);
  plate->setBackgroundColor(QColor(236, 236, 236));
  plate_ = plate;

  shareCollectionView_ = new ui::CollectionView(shareLineLayout(), this);
  shareCollectionView_->setBackgroundColor(Qt::white);
  shareCollectionView_->setFrameShape(QFrame::Box);
  shareCollectionView_->registerCell(ShareCollectionViewCell::getString(),
                                     [] { return new ShareCollectionViewCell; });
  shareCollectionView_->setDataSource(this);
  shareCollectionView_->setDelegate(this);

  cancelButton_ = new ui::Button(this);
  cancelButton_->setBackgroundColor(Qt::white);
  cancelButton_->setBorder(1, Qt::black);
  cancelButton_->setTitle(platform::Strings::get("LiveViewLanguage2"));
  cancelButton_->setTitleColor(Qt::black);
  connect(cancelButton_, &QAbstractButton::clicked, this, [this] { clickCancelButton(); });
}

void ShareView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  backdrop_->setGeometry(rect());
  cancelButton_->setGeometry(0, height() - 50, width(), 50);
  // Counted up from the bottom: a 50 high button, a gap of 20, a row of 100. At height 667 the row
  // spans 497 to 597 and the button starts at 617.
  const int rowTop = height() - 50 - 20 - 100;
  shareCollectionView_->setGeometry(0, rowTop, width(), 100);
  plate_->setGeometry(0, rowTop, width(), height() - rowTop);
  shareCollectionView_->reloadData();
}

ui::CollectionViewCell* ShareView::cellForItem(ui::CollectionView* collection, ui::IndexPath path) {
  const int item = path.row;
  auto* cell = static_cast<ShareCollectionViewCell*>(
      collection->dequeueReusableCell(ShareCollectionViewCell::getString()));
  // The cast to size_t turns a negative index into a huge one, so this single test covers both
  // ends.
  if (size_t(item) < iconDataSource_.size())
    cell->refreshUIWithModel(iconDataSource_[size_t(item)]);
  return cell;
}

void ShareView::didSelectItem(ui::CollectionView*, ui::IndexPath path) {
  const int item = path.row;
  delegate_.call([item](ShareViewDelegate& d) { d.clickShareButtonWithShareType(item); });
}

void ShareView::clickCancelButton() {
  delegate_.call([](ShareViewDelegate& d) { d.clickShareViewCancelButton(); });
}

}  // namespace sharing

/*
 * Builds the one-line horizontal layout for share entries and the cell that fills it. A new cell
 * starts with a placeholder icon and title, which refreshUIWithModel replaces. Whoever fills the
 * cell must also give it its item number and delegate, since clickButton passes that number on
 * through the delegate.
 */
#include "sharing/share_collection_view_cell.h"

#include <QResizeEvent>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace sharing {

std::unique_ptr<ui::CollectionViewFlowLayout> shareLineLayout() {
  auto layout = std::make_unique<ui::CollectionViewFlowLayout>();
  layout->scrollDirection = ui::CollectionViewFlowLayout::ScrollDirection::Horizontal;
  layout->itemSize = QSizeF(100, 100);
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  return layout;
}

ShareCollectionViewCell::ShareCollectionViewCell()
    : ui::CollectionViewCell(getString()),
      iconButton_(new ui::Button(this)),
      iconLabel_(new ui::Label(this)),
      cover_(new QWidget(this)) {
  // Half the 50-point side set in resizeEvent, so the button is drawn as a circle; change both
  // together.
  iconButton_->setCornerRadius(25);
  iconButton_->setBorder(1.5, Qt::lightGray);
  iconButton_->setBackgroundImage(ui::Image::named("icon_res_download_moments"));
  connect(iconButton_, &QAbstractButton::clicked, this, [this] { clickButton(); });
  iconLabel_->setTextColor(Qt::black);
  iconLabel_->setAlignment(Qt::AlignHCenter);
  iconLabel_->setText(QStringLiteral("iconTitle"));
}

void ShareCollectionViewCell::refreshUIWithModel(const devices::IconModel& model) {
  iconButton_->setBackgroundImage(ui::Image::named(model.iconImageName));
  iconLabel_->setText(model.iconTitle);
}

void ShareCollectionViewCell::clickButton() {
  // Read at click time, so a reused cell reports the number last given to setItem.
  const int index = item_;
  delegate_.call(
      [index](ShareCollectionViewCellDelegate& d) { d.clickShareButtonWithIndex(index); });
}

void ShareCollectionViewCell::resizeEvent(QResizeEvent* event) {
  ui::CollectionViewCell::resizeEvent(event);
  // In a 100-point cell the icon spans x 25 to 75 and y 10 to 60, and the title follows from 60 to
  // 90.
  iconButton_->setGeometry((width() - 50) / 2, 10, 50, 50);
  iconLabel_->setGeometry(0, 60, width(), 30);
  cover_->setGeometry(rect());
  // A plain QWidget ignores mouse presses, so Qt hands them on to its parent, the cell.
  cover_->raise();
}

}  // namespace sharing

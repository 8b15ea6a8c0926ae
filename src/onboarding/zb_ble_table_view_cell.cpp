/*
 * Builds a camera's row from a name label and a tick image, and shows the tick only while the row
 * is marked as connected.
 */
#include "onboarding/zb_ble_table_view_cell.h"

namespace onboarding {

ZbBleTableViewCell::ZbBleTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  setBackgroundColor(Qt::white);
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  stateView_ = new ui::ImageView(ui::Image::named("selected_ic"), contentView());
  stateView_->setBackgroundColor(Qt::transparent);
  stateView_->hide();
}

void ZbBleTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void ZbBleTableViewCell::setConnectState(bool connected) {
  connectState_ = connected;
  stateView_->setVisible(connected);
}

void ZbBleTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect bounds = contentView()->rect();
  const int icon = 22;
  // In a content area of 320 by 44 the tick starts at x 278 and y 11, and the label runs from 20
  // to 258, leaving 20 pixels between them.
  stateView_->setGeometry(bounds.width() - 20 - icon, (bounds.height() - icon) / 2, icon, icon);
  titleLabel_->setGeometry(20, 0, qMax(0, bounds.width() - 60 - icon), bounds.height());
}

}  // namespace onboarding

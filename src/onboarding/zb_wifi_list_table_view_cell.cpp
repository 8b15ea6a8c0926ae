/*
 * Shows one network as a row, with its title on the left and a signal icon near the right edge.
 * Setting the strength picks the icon by threshold, and layout places both views from the content
 * view's current size.
 */
#include "onboarding/zb_wifi_list_table_view_cell.h"

namespace onboarding {

ZbWifiListTableViewCell::ZbWifiListTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  setBackgroundColor(Qt::white);
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  wifiImageView_ = new ui::ImageView(contentView());
  wifiImageView_->setBackgroundColor(Qt::transparent);
  // Gives the icon view an image before any strength is reported; 0 is above -50, so a fresh row
  // shows wifi_ic_H.
  setRssi(0);
}

QString ZbWifiListTableViewCell::imageNameForRssi(int64_t rssi) {
  // Tested from the strongest down with inclusive bounds: -50 gives H, -51 and -70 give M, -71
  // gives L.
  if (rssi >= -50) return QStringLiteral("wifi_ic_H");
  if (rssi >= -70) return QStringLiteral("wifi_ic_M");
  return QStringLiteral("wifi_ic_L");
}

void ZbWifiListTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void ZbWifiListTableViewCell::setRssi(int64_t rssi) {
  rssi_ = rssi;
  wifiImageView_->setImage(ui::Image::named(imageNameForRssi(rssi)));
}

void ZbWifiListTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect bounds = contentView()->rect();
  const int icon = 22;
  wifiImageView_->setGeometry(bounds.width() - 20 - icon, (bounds.height() - icon) / 2, icon, icon);
  // 60 is the left margin, the gap before the icon and the right margin, 20 each. At width 320 the
  // label spans 20 to 258 and the icon starts at 278; qMax prevents a negative width in a narrow
  // row.
  titleLabel_->setGeometry(20, 0, qMax(0, bounds.width() - 60 - icon), bounds.height());
}

}  // namespace onboarding

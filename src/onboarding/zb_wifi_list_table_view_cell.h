#pragma once

#include <QString>
#include <cstdint>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace onboarding {

// A row of the camera's network list: the name and a signal icon in three steps.
class ZbWifiListTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit ZbWifiListTableViewCell(const QString& reuseIdentifier = getString());
  static QString getString() { return QStringLiteral("ZbWifiListTableViewCell"); }
  // The icon's name for a signal strength in dBm.
  static QString imageNameForRssi(int64_t rssi);

  void setTitle(const QString& title);
  void setRssi(int64_t rssi);
  QString title() const { return title_; }
  int64_t rssi() const { return rssi_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::ImageView* wifiImageView() const { return wifiImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Label* titleLabel_;
  ui::ImageView* wifiImageView_;
  QString title_;
  int64_t rssi_ = 0;
};

}  // namespace onboarding

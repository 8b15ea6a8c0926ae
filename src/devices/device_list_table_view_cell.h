#pragma once

#include <QString>
#include <memory>

#include "device_model.h"
#include "platform/ui/table_view_cell.h"
#include "platform/web_image_loader.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace devices {

class DeviceListTableViewCellDelegate {
 public:
  virtual ~DeviceListTableViewCellDelegate() = default;
  virtual void clickSetButtonWihtIndex(int /*index*/) {}
};

// A plainer device row: the picture with a spinner while it loads, the name and the uid beside
// it, and a settings button at the right.
class DeviceListTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("DeviceListTableViewCell"); }

  DeviceListTableViewCell();

  void refresUIWithModel(const DeviceModelPtr& model, int index);
  void setDelegate(std::weak_ptr<DeviceListTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  int index() const { return index_; }
  ui::ImageView* headImageView() const { return headImageView_; }
  ui::Label* deviceNameLabel() const { return deviceNameLabel_; }
  ui::Label* deviceUuidLabel() const { return deviceUuidLabel_; }
  ui::ActivityIndicatorView* activityView() const { return activityView_; }
  ui::Button* setButton() const { return setButton_; }
  ui::Button* setArea() const { return setArea_; }

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  void prepareForReuse() override;

 private:
  void clickSetButton();

  int index_ = 0;
  std::weak_ptr<DeviceListTableViewCellDelegate> delegate_;
  ui::ImageView* headImageView_;
  ui::ActivityIndicatorView* activityView_;
  ui::Label* deviceNameLabel_;
  ui::Label* deviceUuidLabel_;
  ui::Button* setButton_;
  ui::Button* setArea_;  // the clear strip right of the labels: a larger target for settings
  platform::WebImageLoader picture_;
};

}  // namespace devices

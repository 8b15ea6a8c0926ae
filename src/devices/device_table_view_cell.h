#pragma once

#include <QAbstractAnimation>
#include <QString>
#include <memory>

#include "device_model.h"
#include "platform/ui/table_view_cell.h"
#include "platform/web_image_loader.h"

namespace ui {
class Button;
class ImageView;
class Label;
class Switch;
}  // namespace ui

namespace devices {

// What a device row reports; every operation may be left out.
class DeviceTableViewCellDelegate {
 public:
  virtual ~DeviceTableViewCellDelegate() = default;
  virtual void clickSettingButtonWithIndex(int /*index*/) {}
  virtual void clickThumbImageViewWithIndex(int /*index*/) {}
  virtual void clickSwitchButtonWithIndex(int /*index*/, ui::Switch* /*switchButton*/) {}
};

// One device of the list: its picture with a play icon, and a translucent bar with the name,
// the alarm-push switch and an arrow. The row decides nothing; it reports to its delegate.
class DeviceTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  static QString getString() { return QStringLiteral("DeviceTableViewCell"); }
  // Shown where a picture could not be had.
  static constexpr const char* kNoPicture = "aio_image_default";

  DeviceTableViewCell();

  void refreshUIWithModel(const DeviceModelPtr& model, int index);
  void setDelegate(std::weak_ptr<DeviceTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  int index() const { return index_; }
  ui::ImageView* thumbImageView() const { return thumbImageView_; }
  ui::Button* settingButton() const { return settingButton_; }
  ui::Switch* switchBtn() const { return switchBtn_; }
  ui::Label* devNameLabel() const { return devNameLabel_; }
  // Whether the switch and its caption are shown (also while the row is off screen).
  bool isSwitchShown() const { return !switchHidden_; }

  // The picture was tapped (the table reports taps that land outside the bar's controls).
  void tapThumbImageView();

  // Scrolls a label whose text runs `offsetX` past the `visibleWidth` it shows: left by the
  // offset and back, over and over, each way in 5 s plus 5 s per visible width of offset. The
  // label owns the animation; a new marquee of the label replaces its running one. Nothing (and
  // null) for an offset or a width of 0 or less.
  static QAbstractAnimation* animateMarqueeLabel(ui::Label* label, qreal offsetX,
                                                 qreal visibleWidth);

 protected:
  void layoutSubviews() override;
  void prepareForReuse() override;
  // A right click or the Menu key: what the row offers by its picture and its name bar (the
  // live view, the settings) as a menu.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void clickSettingButton();
  void clickSwitchButton(bool on);

  int index_ = 0;
  std::weak_ptr<DeviceTableViewCellDelegate> delegate_;
  ui::ImageView* thumbImageView_;
  ui::ImageView* playView_;
  QWidget* band_;
  ui::Button* settingButton_;
  ui::ImageView* arrow_;
  ui::Switch* switchBtn_;
  ui::Label* switchCaption_;
  ui::Label* devNameLabel_;
  bool switchHidden_ = false;
  platform::WebImageLoader picture_;
};

}  // namespace devices

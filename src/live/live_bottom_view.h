#pragma once

#include <QWidget>
#include <functional>

#include "devices/device_model.h"

namespace ui {
class Button;
}

namespace live {

// The bar under the function panel that opens the device's recordings: one full-width button
// with a hairline on top. Shown only for devices whose recordings the user may see.
class LiveBottomView : public QWidget {
  Q_OBJECT

 public:
  explicit LiveBottomView(QWidget* parent = nullptr);

  // Keeps the tap callback and builds the content. Once, after creation.
  void setupUI(std::function<void()> tapBtnBlock);
  // Shows the bar or hides it (height 0) for this device.
  void refresh(const devices::DeviceModelPtr& device);
  void clickBtn(ui::Button* sender);

  // Disabled: alpha 0.5 and no touches.
  void setUserInteractionEnabled(bool enabled);
  bool isUserInteractionEnabled() const { return interactive_; }
  qreal alpha() const { return interactive_ ? 1.0 : 0.5; }

  // The height the bar asks of its owner's layout (also its fixed height): 35 on a screen at
  // most 480 points high, 50 on taller ones, and 0 once `refresh` has hidden it.
  int heightConstraint() const { return maximumHeight(); }

  const std::function<void()>& tapBtnBlock() const { return tapBtnBlock_; }
  void setTapBtnBlock(std::function<void()> block) { tapBtnBlock_ = std::move(block); }
  ui::Button* button() const { return button_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> tapBtnBlock_;
  ui::Button* button_ = nullptr;
  QWidget* line_ = nullptr;
  bool interactive_ = true;
};

}  // namespace live

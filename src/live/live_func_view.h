#pragma once

#include <QList>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "devices/device_model.h"
#include "live/lvb_button_model.h"
#include "platform/ui/view.h"

class QPropertyAnimation;

namespace ui {
class Button;
class ScrollView;
}  // namespace ui

namespace live {

// The strip of large icon buttons under the live picture: record, snapshot, talk, hand-over
// and unlock, as the device's kind and the user's share allow. It lays them out in one or two
// rows or on horizontal pages, as its height allows, and hands every tap to one callback with
// the tapped button, whose "tag" property is its LiveFuncButtonType. Main thread only.
class LiveFuncView : public ui::View {
  Q_OBJECT

 public:
  using BtnClickBlock = std::function<void(ui::Button* button)>;

  explicit LiveFuncView(QWidget* parent = nullptr);

  // Stores the callback and puts the scroll view in, 5 points in from top and bottom.
  void setupUI(BtnClickBlock btnClickBlock);
  // Rebuilds the buttons for the device and lays them out.
  void refreshUI(const devices::DeviceModelPtr& model);
  // Removes every button and marks the panel cleared.
  void clearupUI();
  // Lays out the current buttons for the scroll view's size. While the panel is hidden or has
  // no size the layout waits for it; a panel resized later lays its buttons out again.
  void refreshSubviews();

  QList<int> updateDisplayBtnTypes(const devices::DeviceModel& model) const;
  void setupItems(const QList<int>& types);

  // Two rows; `isZoomOut` shrinks the buttons of 4 to 8 items to half the height.
  void verticalAlign(float width, float height, int32_t itemCount, bool isZoomOut);
  // One row, on pages of at most 3 or 4 items.
  void oneRowOfPage(float width, float height, int32_t itemCount);
  // `lineNumber` pages of `numberOfRow` items; a partly filled last page spreads its items.
  void horizontalAlign(float width, float height, int32_t itemCount, float itemWidth,
                       int32_t lineNumber, int32_t numberOfRow);
  // Builds the item of `dataSource[index]`; `createView` gives its container a frame.
  void addItem(int index, const std::function<void(QWidget* container)>& createView);
  void setupFunctionBtn(ui::Button* button, const LVBButtonModel& model);

  void btnClick(ui::Button* button);
  // Acts as a tap on the button with that tag, or calls the callback with null if none has it.
  void clickBtn(int tag);
  ui::Button* button(int tag) const;

  // Disabled: alpha 0.5 and no touches.
  void setUserInteractionEnabled(bool enabled);
  bool isUserInteractionEnabled() const { return shield_->isHidden(); }
  qreal alpha() const { return alpha_; }

  bool isClearup() const { return isClearup_; }
  void setIsClearup(bool clearup) { isClearup_ = clearup; }
  float btnHeight() const { return btnHeight_; }
  void setBtnHeight(float height) { btnHeight_ = height; }
  ui::ScrollView* scrollView() const { return scrollView_; }
  const QList<LVBButtonModelPtr>& dataSource() const { return dataSource_; }
  const BtnClickBlock& btnClickBlock() const { return btnClickBlock_; }
  // The item containers in the order they were built.
  QList<QWidget*> items() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void removeItems();
  // A layout that waited, or one made for another size, made again.
  void layoutForSize();
  // The scroll range: at least the scroll view's own size, so items in it are always shown.
  void setContentSize(QSizeF size);

  float btnHeight_;
  bool isClearup_ = false;
  ui::ScrollView* scrollView_;
  // Over the panel while it takes no touches: they reach neither the buttons nor the scroll.
  QWidget* shield_;
  QList<LVBButtonModelPtr> dataSource_;
  BtnClickBlock btnClickBlock_;
  qreal alpha_ = 1;
  bool layoutPending_ = false;
  QPointer<QPropertyAnimation> slide_;  // back to the first page
  QSize laidOutSize_;                   // of the scroll view at the last layout
};

}  // namespace live

#pragma once

#include <QString>
#include <optional>

#include "live/lvb_button_model.h"
#include "platform/ui/table_view.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace live {

class LVBCtrlCollectionViewCellDelegate {
 public:
  virtual ~LVBCtrlCollectionViewCellDelegate() = default;
  virtual void didClickButtonWithIndexPath(std::optional<ui::IndexPath> /*indexPath*/) {}
};

// One cell of the button strip: a 50-point icon button at the top, centred, and its caption
// under it across the cell.
class LVBCtrlCollectionViewCell : public QWidget {
  Q_OBJECT

 public:
  explicit LVBCtrlCollectionViewCell(QWidget* parent = nullptr);

  // The reuse identifier: the class name.
  static QString getString() { return QStringLiteral("LVBCtrlCollectionViewCell"); }

  void refreshUIWithModel(const LVBButtonModel& model);
  void clickButton();

  // The strip, which owns the cell.
  void setDelegate(LVBCtrlCollectionViewCellDelegate* delegate) { delegate_ = delegate; }
  std::optional<ui::IndexPath> indexPath() const { return indexPath_; }
  void setIndexPath(std::optional<ui::IndexPath> indexPath) { indexPath_ = indexPath; }
  ui::Button* button() const { return button_; }
  ui::Label* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();

  LVBCtrlCollectionViewCellDelegate* delegate_ = nullptr;
  std::optional<ui::IndexPath> indexPath_;
  ui::Button* button_;
  ui::Label* titleLabel_;
};

}  // namespace live

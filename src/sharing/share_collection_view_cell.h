#pragma once

#include <memory>

#include "devices/icon_model.h"
#include "platform/ui/collection_view.h"
#include "platform/weak_delegate.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace sharing {

// The sheets' one sideways line of 100-point entries, side by side from the left edge.
std::unique_ptr<ui::CollectionViewFlowLayout> shareLineLayout();

class ShareCollectionViewCellDelegate {
 public:
  virtual ~ShareCollectionViewCellDelegate() = default;
  virtual void clickShareButtonWithIndex(int index) = 0;
};

// One entry of a share sheet: a round icon over its title. A clear cover lies over both, so a
// tap anywhere in the cell selects it in its collection.
class ShareCollectionViewCell : public ui::CollectionViewCell {
  Q_OBJECT

 public:
  ShareCollectionViewCell();
  static QString getString() { return QStringLiteral("ShareCollectionViewCell"); }

  void refreshUIWithModel(const devices::IconModel& model);
  // The icon button's action: reports `item` to the delegate.
  void clickButton();

  void setItem(int item) { item_ = item; }
  int item() const { return item_; }
  void setDelegate(std::weak_ptr<ShareCollectionViewCellDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }
  ui::Button* iconButton() const { return iconButton_; }
  ui::Label* iconLabel() const { return iconLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int item_ = 0;
  platform::WeakDelegate<ShareCollectionViewCellDelegate> delegate_;
  ui::Button* iconButton_;
  ui::Label* iconLabel_;
  QWidget* cover_;
};

}  // namespace sharing

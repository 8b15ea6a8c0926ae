#pragma once

#include <memory>

#include "devices/fri_info_model.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/weak_delegate.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace sharing {

class ShareSFriendTableViewCellDelegate {
 public:
  virtual ~ShareSFriendTableViewCellDelegate() = default;
  // The row's select button was tapped; `state` is the button's state after the tap.
  virtual void didClickSelectButtonWithIndex(ui::IndexPath /*indexPath*/, bool /*state*/) {}
};

// A friend to choose: an icon, the user name and a select button whose picture is the tick.
// The row only reports a tap; its owner decides and redraws it from the record.
class ShareSFriendTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  ShareSFriendTableViewCell();
  static QString getString() { return QStringLiteral("ShareSFriendTableViewCell"); }

  void refreshUIWithModel(const devices::FriInfoModel& model);
  void clickSelectButton();

  void setIndexPath(ui::IndexPath path) { indexPath_ = path; }
  ui::IndexPath indexPath() const { return indexPath_; }
  void setDelegate(std::weak_ptr<ShareSFriendTableViewCellDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }
  ui::Button* iconBtn() const { return iconBtn_; }
  ui::Label* nameLabel() const { return nameLabel_; }
  ui::Button* selectBtn() const { return selectBtn_; }

 protected:
  void layoutSubviews() override;

 private:
  ui::Button* iconBtn_;
  ui::Label* nameLabel_;
  ui::Button* selectBtn_;
  ui::IndexPath indexPath_;
  platform::WeakDelegate<ShareSFriendTableViewCellDelegate> delegate_;
};

}  // namespace sharing

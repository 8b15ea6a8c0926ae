/*
 * Shows a friend with a tick button and passes taps on that button to a delegate. The owner fills
 * the row through refreshUIWithModel and must also set the index path, as this is how the delegate
 * learns which friend was meant. A tap flips the button at once and then reports the new state;
 * the friend's record is not touched here.
 */
#include "sharing/share_s_friend_table_view_cell.h"

#include <algorithm>

#include "platform/dlog.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace sharing {

ShareSFriendTableViewCell::ShareSFriendTableViewCell()
    : ui::TableViewCell(CellStyle::Default, getString()),
      iconBtn_(new ui::Button(contentView())),
      nameLabel_(new ui::Label(contentView())),
      selectBtn_(new ui::Button(contentView())) {
  iconBtn_->setBackgroundColor(Qt::transparent);
  iconBtn_->setBackgroundImage(ui::Image::named("newFri_s_ic"), ui::Button::Normal);
  iconBtn_->setBackgroundImage(ui::Image::named("newFri_s_ic"), ui::Button::Highlighted);
  iconBtn_->setBackgroundImage(ui::Image::named("newFri_n_ic"), ui::Button::Disabled);
  // A picture only: a tap on it is the row's.
  iconBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
  nameLabel_->setBackgroundColor(Qt::transparent);
  nameLabel_->setTextColor(Qt::black);
  nameLabel_->setAlignment(Qt::AlignLeft);
  selectBtn_->setBackgroundColor(Qt::transparent);
  selectBtn_->setBackgroundImage(ui::Image::named("未分享的好友"), ui::Button::Normal);
  selectBtn_->setBackgroundImage(ui::Image::named("已分享的好友"), ui::Button::Selected);
  connect(selectBtn_, &QAbstractButton::clicked, this, [this] { clickSelectButton(); });
}

void ShareSFriendTableViewCell::refreshUIWithModel(const devices::FriInfoModel& model) {
  nameLabel_->setText(model.friUserName);
  selectBtn_->setSelected(model.isSelected);
}

// The order matters: the button is flipped first, so state is the value after the tap. State and
// path are copied to locals, so the delegate gets the values of this tap even if it gives the row
// another path meanwhile.
void ShareSFriendTableViewCell::clickSelectButton() {
  DLOG("clickSelectButton %d, self.indexPath.row %d", int(selectBtn_->isSelected()),
       indexPath_.row);
  selectBtn_->setSelected(!selectBtn_->isSelected());
  const bool state = selectBtn_->isSelected();
  const ui::IndexPath path = indexPath_;
  delegate_.call(
      [&](ShareSFriendTableViewCellDelegate& d) { d.didClickSelectButtonWithIndex(path, state); });
}

// Sizes follow the row height. In a row of 320 by 60 the icon is 42 wide at x 20, the button 30
// wide at x 270, and the name fills the 168 from x 82 up to 20 before the button. In a narrow row
// its width stops at 0.
void ShareSFriendTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect content = contentView()->rect();
  const int icon = qRound(content.height() * 0.7);
  iconBtn_->setGeometry(20, (content.height() - icon) / 2, icon, icon);
  const int select = qRound(content.height() * 0.5);
  const int selectX = content.width() - 20 - select;
  selectBtn_->setGeometry(selectX, (content.height() - select) / 2, select, select);
  const int nameX = 20 + icon + 20;
  nameLabel_->setGeometry(nameX, (content.height() - select) / 2, std::max(0, selectX - 20 - nameX),
                          select);
}

}  // namespace sharing

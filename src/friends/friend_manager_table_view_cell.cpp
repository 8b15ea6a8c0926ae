#include "friend_manager_table_view_cell.h"

#include <QFontMetrics>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace friends {

FriendManagerTableViewCell::FriendManagerTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  setSelectionStyleNone(true);
  setBackgroundColor(Qt::transparent);
  QWidget* content = contentView();
  iconBtn_ = new ui::Button(content);
  iconBtn_->setBackgroundColor(Qt::transparent);
  iconBtn_->setBackgroundImage(ui::Image::named("newFri_s_ic"), ui::Button::Normal);
  iconBtn_->setBackgroundImage(ui::Image::named("newFri_s_ic"), ui::Button::Highlighted);
  iconBtn_->setBackgroundImage(ui::Image::named("newFri_n_ic"), ui::Button::Disabled);
  editBtn_ = new ui::Button(content);
  editBtn_->setBackgroundColor(Qt::transparent);
  editBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("接受好友添加")),
                               ui::Button::Normal);
  editBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("册除好友")), ui::Button::Selected);
  editBtn_->hide();
  connect(editBtn_, &QAbstractButton::clicked, this, [this] { clickEditButton(); });
  nameLabel_ = new ui::Label(QStringLiteral("friend"), content);
  nameLabel_->setTextColor(Qt::black);
  nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  statusLabel_ = new ui::Label(content);
  statusLabel_->setTextColor(ui::Style::textSecondary());
  statusLabel_->setFont(ui::Style::systemFont(13));
  statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  statusLabel_->hide();
}

void FriendManagerTableViewCell::setStatusText(const QString& text) {
  statusLabel_->setText(text);
  statusLabel_->setHidden(text.isEmpty());
  layoutSubviews();
}

void FriendManagerTableViewCell::refreshUIWithModel(const devices::FriInfoModel& model) {
  const bool oneFlag = model.isFriend != model.isReqAdd;
  editBtn_->setVisible(allowEditing_ || !oneFlag);
  editBtn_->setSelected(allowEditing_ || model.isFriend);
  iconBtn_->setEnabled(model.isFriend);
  nameLabel_->setText(model.friUserName);
}

void FriendManagerTableViewCell::clickEditButton() {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (editBtn_->isSelected() && delegate->didClickDeleteButtonWithIndex(index_)) return;
  delegate->didClickAddButtonWithIndex(index_);
}

void FriendManagerTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect all = contentView()->rect();
  const int icon = qRound(all.height() * 0.7);
  iconBtn_->setGeometry(20, (all.height() - icon) / 2, icon, icon);
  const int button = qRound(all.height() * 0.5);
  editBtn_->setGeometry(all.width() - 20 - button, (all.height() - button) / 2, button, button);
  const int labelH = qRound(all.height() * 0.6);
  const int left = iconBtn_->geometry().right() + 1 + 10;
  const int labelW = std::max(0, editBtn_->x() - 10 - left);
  if (statusLabel_->isHidden()) {
    nameLabel_->setGeometry(left, (all.height() - labelH) / 2, labelW, labelH);
    return;
  }
  // The name over the request's state, each a whole line of its font.
  const int nameH = QFontMetrics(nameLabel_->font()).height() + 2;
  const int statusH = QFontMetrics(statusLabel_->font()).height() + 2;
  const int top = std::max(0, (all.height() - nameH - statusH) / 2);
  nameLabel_->setGeometry(left, top, labelW, nameH);
  statusLabel_->setGeometry(left, top + nameH, labelW, statusH);
}

}  // namespace friends

#pragma once

#include <cstdint>
#include <memory>

#include "devices/fri_info_model.h"
#include "platform/ui/table_view_cell.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace friends {

// What a friend row tells its screen. Each operation returns whether the screen answers it, so
// a row can fall back from the delete to the add operation.
class FriendManagerTableViewCellDelegate {
 public:
  virtual ~FriendManagerTableViewCellDelegate() = default;
  // The button was tapped in its delete face.
  virtual bool didClickDeleteButtonWithIndex(int64_t) { return false; }
  // The button was tapped in its accept face.
  virtual bool didClickAddButtonWithIndex(int64_t) { return false; }
};

// A row of the friend screens: whether the other user is a friend (icon), the name, and one
// button that accepts or asks (normal face) or deletes (selected face).
class FriendManagerTableViewCell : public ui::TableViewCell {
  Q_OBJECT

 public:
  FriendManagerTableViewCell();

  // The reuse identifier: the class's name.
  static QString getString() { return QStringLiteral("FriendManagerTableViewCell"); }

  void setDelegate(std::weak_ptr<FriendManagerTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setIndex(int64_t index) { index_ = index; }
  int64_t index() const { return index_; }
  void setAllowEditing(bool allow) { allowEditing_ = allow; }
  bool allowEditing() const { return allowEditing_; }

  void refreshUIWithModel(const devices::FriInfoModel& model);
  // A line under the name, in grey; none when empty.
  void setStatusText(const QString& text);
  void clickEditButton();

  ui::Button* iconBtn() const { return iconBtn_; }
  ui::Label* nameLabel() const { return nameLabel_; }
  ui::Label* statusLabel() const { return statusLabel_; }
  ui::Button* editBtn() const { return editBtn_; }

 protected:
  void layoutSubviews() override;

 private:
  std::weak_ptr<FriendManagerTableViewCellDelegate> delegate_;
  int64_t index_ = 0;
  bool allowEditing_ = false;
  ui::Button* iconBtn_;
  ui::Label* nameLabel_;
  ui::Label* statusLabel_;
  ui::Button* editBtn_;
};

}  // namespace friends

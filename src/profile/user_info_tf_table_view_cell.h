#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"

namespace ui {
class Label;
}

namespace profile {

// What a value row of the user information tells its screen while its field is edited. Every
// operation is optional; the row reports its `index` with each.
class UserInfoTFTableViewCellDelegate {
 public:
  virtual ~UserInfoTFTableViewCellDelegate() = default;
  virtual void didBeginEditingTextField(ui::TextField*, int64_t /*index*/) {}
  virtual void didEndEditingTextField(ui::TextField*, int64_t /*index*/) {}
  virtual bool replaceTextField(ui::TextField*, int /*location*/, int /*length*/,
                                const QString& /*replacement*/, int64_t /*index*/) {
    return true;
  }
};

// A value row: a title at the left and the value in a text field at the right, editable only
// when the screen turns editing on.
class UserInfoTFTableViewCell : public ui::TableViewCell, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  UserInfoTFTableViewCell();

  static QString getString() { return QStringLiteral("UserInfoTFTableViewCell"); }

  ui::Label* titleLabel() const { return titleLabel_; }
  ui::TextField* textField() const { return textField_; }
  void setTitle(const QString& title);
  const QString& title() const { return title_; }
  void setContent(const QString& content);
  const QString& content() const { return content_; }
  void setEnableEditing(bool enable);
  bool enableEditing() const { return enableEditing_; }
  void setIndex(int64_t index) { index_ = index; }
  int64_t index() const { return index_; }
  void setDelegate(std::weak_ptr<UserInfoTFTableViewCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

 protected:
  void layoutSubviews() override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ui::Label* titleLabel_ = nullptr;
  ui::TextField* textField_ = nullptr;
  QString title_;
  QString content_;
  bool enableEditing_ = false;
  int64_t index_ = 0;
  std::weak_ptr<UserInfoTFTableViewCellDelegate> delegate_;
};

}  // namespace profile

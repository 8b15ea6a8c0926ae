/*
 * Shows a title beside a text field and passes the field's editing events on to the screen. The
 * row is the field's own delegate: it adds its index to each event and forwards it to a weakly
 * held delegate, so a screen that has gone is skipped. Editing stays off until setEnableEditing()
 * turns it on.
 */
#include "profile/user_info_tf_table_view_cell.h"

#include <QMouseEvent>

#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace profile {

UserInfoTFTableViewCell::UserInfoTFTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setBackgroundColor(Qt::transparent);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  titleLabel_->setFont(ui::Style::systemFont(17));
  textField_ = new ui::TextField(contentView());
  textField_->setTextColor(Qt::gray);
  textField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  textField_->setFrame(false);
  textField_->setDelegate(this);
  textField_->setEnabled(false);
  textField_->setInputMethodHints(Qt::ImhLatinOnly);
}

void UserInfoTFTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
  // The field starts where the title ends, so a new title moves both and needs a layout at once.
  layoutSubviews();
}

void UserInfoTFTableViewCell::setContent(const QString& content) {
  // Typing changes only the field; content_ keeps the value last set here.
  content_ = content;
  textField_->setText(content);
}

void UserInfoTFTableViewCell::setEnableEditing(bool enable) {
  enableEditing_ = enable;
  textField_->setEnabled(enable);
}

void UserInfoTFTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QSize area = contentView()->size();
  const int titleWidth = titleLabel_->sizeThatFits(QSize(area.width(), area.height())).width();
  titleLabel_->setGeometry(20, 0, titleWidth, area.height());
  const int fieldLeft = 20 + titleWidth + 20;
  // With a width of 320 and a title 60 wide, the field starts at 100 and is 200 wide. A title too
  // long for the row leaves width 0, not a negative one.
  textField_->setGeometry(fieldLeft, 0, qMax(0, area.width() - 20 - fieldLeft), area.height());
}

void UserInfoTFTableViewCell::textFieldDidBeginEditing(ui::TextField* field) {
  if (auto delegate = delegate_.lock()) delegate->didBeginEditingTextField(field, index_);
}

void UserInfoTFTableViewCell::textFieldDidEndEditing(ui::TextField* field) {
  if (auto delegate = delegate_.lock()) delegate->didEndEditingTextField(field, index_);
}

bool UserInfoTFTableViewCell::shouldChangeCharactersInRange(ui::TextField* field, int location,
                                                            int length,
                                                            const QString& replacement) {
  if (auto delegate = delegate_.lock())
    return delegate->replaceTextField(field, location, length, replacement, index_);
  // Without a living delegate the edit is allowed.
  return true;
}

bool UserInfoTFTableViewCell::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

void UserInfoTFTableViewCell::mousePressEvent(QMouseEvent* event) {
  // A press on the row outside the field ends editing; accepting the event keeps it from
  // travelling on to the parent widget.
  textField_->resignFirstResponder();
  event->accept();
}

}  // namespace profile

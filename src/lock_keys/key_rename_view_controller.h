#pragma once

#include <functional>

#include "platform/ui/text_field.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class Button;
}

namespace lock_keys {

// Gives a key user a new name: shows the current one in a field and hands the text back on
// confirm, then pops. It neither talks to the lock nor stores anything.
class KeyRenameViewController : public BaseViewController, private ui::TextFieldDelegate {
  Q_OBJECT

 public:
  using ModifyBlock = std::function<void(const QString& name)>;

  KeyRenameViewController() = default;
  ~KeyRenameViewController() override;

  void setKeyUserName(const QString& name) { keyUserName_ = name; }
  QString keyUserName() const { return keyUserName_; }
  void setModifyBlock(ModifyBlock block) { modifyBlock_ = std::move(block); }
  ui::TextField* renameTF();
  ui::Button* confirmButton() const { return confirm_; }

  void clickConfirmButton();

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void textFieldDidEndEditing(ui::TextField* field) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

  QString keyUserName_;
  ModifyBlock modifyBlock_;
  ui::TextField* renameTF_ = nullptr;
  ui::Button* confirm_ = nullptr;
};

}  // namespace lock_keys

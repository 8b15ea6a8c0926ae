#pragma once

#include "platform/ui/text_field.h"
#include "ui_foundation/base_view_controller.h"

namespace ui {
class Button;
class Label;
class View;
}  // namespace ui

namespace friends {

// The modal form of a user name and a numeric user id. It sends nothing: add only closes the
// keyboard, cancel dismisses the form.
class AddFriendViewController : public BaseViewController, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  AddFriendViewController() = default;

  void clickAddButton();
  void clickCancelButton();
  bool textFieldShouldReturn(ui::TextField* field) override;
  // The id field takes digits only, as a number pad would.
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;

  ui::TextField* nameTF() const { return nameTF_; }
  ui::TextField* idTF() const { return idTF_; }
  ui::Button* addButton() const { return addButton_; }
  ui::Button* cancelButton() const { return cancelButton_; }

 protected:
  void viewDidLoad() override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ui::TextField* row(const char* label, const char* placeholder, int y);

  ui::TextField* nameTF_ = nullptr;
  ui::TextField* idTF_ = nullptr;
  ui::Button* addButton_ = nullptr;
  ui::Button* cancelButton_ = nullptr;
};

}  // namespace friends

#pragma once

#include <QWidget>

#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

// A settings row: a title at the left and a bordered number field at the right. The field
// takes digits only, as the phone's number pad does; return closes the keyboard. The host reads
// the field's text.
class DelayFilterView : public QWidget, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  DelayFilterView();

  ui::Label* titleLabel() const { return titleLabel_; }
  ui::TextField* textField() const { return textField_; }

  bool textFieldShouldReturn(ui::TextField* field) override;
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();

  ui::Label* titleLabel_ = nullptr;
  ui::TextField* textField_ = nullptr;
};

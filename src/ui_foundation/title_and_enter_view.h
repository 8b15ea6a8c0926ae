#pragma once

#include <QWidget>
#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/weak_delegate.h"

class TitleAndEnterView;

class TitleAndEnterViewDelegate {
 public:
  virtual ~TitleAndEnterViewDelegate() = default;
  // Editing began in the row's field.
  virtual void clickTitleAndEnterView(TitleAndEnterView* /*view*/) {}
};

// A form row: a right-aligned title 80 points wide and a text field beside it, between two
// hairlines. Return closes the keyboard. The host sets the texts and the row's height.
class TitleAndEnterView : public QWidget, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  TitleAndEnterView();

  void setDelegate(std::weak_ptr<TitleAndEnterViewDelegate> delegate) { delegate_.set(delegate); }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::TextField* textField() const { return textField_; }

  bool textFieldShouldReturn(ui::TextField* field) override;
  void textFieldDidBeginEditing(ui::TextField* field) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();

  platform::WeakDelegate<TitleAndEnterViewDelegate> delegate_;
  QWidget* topLine_ = nullptr;
  QWidget* bottomLine_ = nullptr;
  ui::Label* titleLabel_ = nullptr;
  ui::TextField* textField_ = nullptr;
};

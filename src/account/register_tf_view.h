#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

namespace account {

// What a form row tells the screen that owns it; every call carries the row's tag, so one
// screen can serve several rows.
class RegisterTFViewDelegate {
 public:
  virtual ~RegisterTFViewDelegate() = default;
  virtual void didEndEditing(ui::TextField* /*field*/, int64_t /*tag*/) {}
  virtual void didBeginEditing(ui::TextField* /*field*/, int64_t /*tag*/) {}
  virtual bool changeTextField(ui::TextField* /*field*/, int /*location*/, int /*length*/,
                               const QString& /*replacement*/, int64_t /*tag*/) {
    return true;
  }
  // Its answer is not used.
  virtual bool textFieldDidChange(ui::TextField* /*field*/) { return false; }
};

// One row of the registration and forgotten-password forms: a title at the left, a borderless
// field filling the rest and a one-point grey rule along the bottom. A secure field keeps its
// text when it is entered again (Qt does not clear it, so nothing is put back).
class RegisterTFView : public QWidget, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  explicit RegisterTFView(QWidget* parent = nullptr);

  void setTfName(const QString& name);
  const QString& tfName() const { return tfName_; }
  void setTitleW(qreal width);
  qreal titleW() const { return titleW_; }
  ui::Label* tfNameLabel() const { return tfNameLabel_; }
  ui::TextField* textField() const { return textField_; }
  // The grey rule along the bottom.
  QWidget* separatorLine() const { return rule_; }
  void setDelegate(RegisterTFViewDelegate* delegate) { delegate_ = delegate; }
  void setTag(int64_t tag) { tag_ = tag; }
  int64_t tag() const { return tag_; }

  bool textFieldShouldBeginEditing(ui::TextField* field) override;
  void textFieldDidBeginEditing(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();
  void layoutParts();

  QString tfName_;
  qreal titleW_;
  int64_t tag_ = 0;
  RegisterTFViewDelegate* delegate_ = nullptr;
  ui::Label* tfNameLabel_ = nullptr;
  ui::TextField* textField_ = nullptr;
  QWidget* rule_ = nullptr;
};

}  // namespace account

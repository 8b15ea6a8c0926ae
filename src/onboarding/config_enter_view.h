#pragma once

#include <QWidget>

#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

namespace onboarding {

// A titled entry row: the title on the left, the field beside it, a grey line at the foot.
class ConfigEnterView : public QWidget {
  Q_OBJECT
 public:
  ConfigEnterView();

  ui::Label* titleLabel() const { return titleLabel_; }
  ui::TextField* textField() const { return textField_; }
  QString titleName() const { return titleName_; }
  void setTitleName(const QString& name);
  double titleW() const { return titleW_; }
  void setTitleW(double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews();

  ui::Label* titleLabel_;
  ui::TextField* textField_;
  QWidget* separator_;
  QString titleName_;
  double titleW_ = 60;
};

}  // namespace onboarding

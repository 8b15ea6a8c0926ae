#pragma once

#include <QWidget>

#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"

namespace account {

// The sign-in screen's input row: an icon at the left edge, as wide as its picture's
// proportions allow at the row's height, and a text field from 50 points in. The owner sets
// everything about input on `textField()`; a new field's text is clear until it does.
class LoginTFView : public QWidget {
  Q_OBJECT

 public:
  explicit LoginTFView(QWidget* parent = nullptr);

  void setHeadImage(const ui::Image& image);
  const ui::Image& headImage() const { return headImage_; }
  ui::TextField* textField() const { return textField_; }
  ui::ImageView* headIconView() const { return headIconView_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();
  void layoutParts();

  ui::Image headImage_;
  ui::ImageView* headIconView_ = nullptr;
  ui::TextField* textField_ = nullptr;
};

}  // namespace account

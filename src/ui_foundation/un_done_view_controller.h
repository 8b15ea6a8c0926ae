#pragma once

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "ui_foundation/base_view_controller.h"

// The screen for a feature that is not there yet: a picture and a sentence under it, on white,
// with the base screen's back button to leave. It shows the navigation bar even when the
// screen below hid it.
class UNDoneViewController : public BaseViewController {
  Q_OBJECT

 public:
  UNDoneViewController();

  ui::ImageView* pictureView() const { return pictureView_; }
  ui::Label* textLabel() const { return textLabel_; }

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::ImageView* pictureView_ = nullptr;
  ui::Label* textLabel_ = nullptr;
};

#pragma once

#include <functional>

#include "ui_foundation/base_view_controller.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace settings {

// A modal settings sheet: its own top bar with a centred title and a cancel button over a grey
// content area for a derived sheet to fill.
class SetBaseViewController : public BaseViewController {
  Q_OBJECT

 public:
  // Only the title label's text; it shows once the view has loaded.
  void setTitle(const QString& title) override;
  void setCancelBlock(std::function<void()> block) { cancelBlock_ = std::move(block); }
  // Runs the cancel block when there is one, else dismisses the sheet.
  void clickCancelButton();

  ui::Label* titleLabel() const { return titleLabel_; }
  QWidget* backView() const { return backView_; }
  ui::Button* cancelButton() const { return cancelButton_; }

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void()> cancelBlock_;
  ui::Label* titleLabel_ = nullptr;
  QWidget* backView_ = nullptr;
  QWidget* topBar_ = nullptr;
  QWidget* line_ = nullptr;
  ui::Button* cancelButton_ = nullptr;
};

}  // namespace settings

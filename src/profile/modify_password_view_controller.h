/*
 * Declares the screen around ModifyPasswordWizard: the wizard holds the state, the screen holds
 * the widgets, the requests and the tips. Input arrives through the TextFieldDelegate overrides
 * and clickRightButton, answers through replied.
 */
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/text_field.h"
#include "profile/modify_password_wizard.h"
#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/tips_alert_view.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class Label;
class View;
}  // namespace ui

namespace account {
struct CloudReply;
}

namespace profile {

// The password change: the old password, checked by the cloud at once, the new one and its
// confirmation, all on one readable field; then the change, and back on success.
class ModifyPasswordViewController : public BaseViewController, public ui::TextFieldDelegate {
  Q_OBJECT

 public:
  ModifyPasswordViewController();
  ~ModifyPasswordViewController() override;

  // Read-only, so callers can look at the state but not move it behind the widgets' back.
  const ModifyPasswordWizard& wizard() const { return wizard_; }
  int64_t step() const { return wizard_.step(); }
  // This and the widget getters below return null until viewDidLoad has run.
  ui::Button* rightButton() const { return rightButton_; }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Label* desLabel() const { return desLabel_; }
  ui::TextField* textField() const { return textField_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  // Not const, since the first call makes the view; the result is not null.
  TipsAlertView* tipsAlertView();

  void clickRightButton();
  // Sends `body` without asking the wizard, so the busy flag is set only if the call came by way
  // of clickRightButton.
  void verifyOldPasswordIsCorrectWithOldPwd(const QByteArray& body);
  void modifyPasswordWithParam(const QByteArray& body);
  // Shows the current step: labels, button, the step's value and placeholder.
  void modifyDisplayViewWithStep();
  // An empty `followUp` means that nothing is to come after the tip.
  void showTipsWithTips(const QString& text, std::function<void()> followUp);

  // TextFieldDelegate
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  void textFieldDidEndEditing(ui::TextField* field) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layoutViews();
  void send(const QByteArray& body, bool change);
  // Has to run on the main thread, as it touches widgets.
  void replied(const account::CloudReply& reply, bool change);
  void showOutcome(const ModifyPasswordWizard::Outcome& outcome);
  std::function<void()> showStepAfterTip();
  void stopIndicator();
  void updateButton();

  // The only place where step, values and busy flag are kept.
  ModifyPasswordWizard wizard_;
  ui::Button* rightButton_ = nullptr;
  ui::Label* titleLabel_ = nullptr;
  ui::Label* desLabel_ = nullptr;
  ui::TextField* textField_ = nullptr;
  ui::View* line_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  // Empty until tipsAlertView() is first called.
  std::unique_ptr<TipsAlertView> tipsAlertView_;
};

}  // namespace profile

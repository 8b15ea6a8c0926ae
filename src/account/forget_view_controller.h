#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "account/forget_wizard.h"
#include "account/register_tf_view.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/tips_alert_view.h"

namespace account {

struct CloudReply;

// The forgotten-password screen: a four-step wizard on one row (the account, the code the
// cloud sends to it, the new password, the new password again) that sets a new password and
// goes back to the sign-in screen.
class ForgetViewController : public BaseViewController, public RegisterTFViewDelegate {
  Q_OBJECT

 public:
  ForgetViewController();
  ~ForgetViewController() override;

  const ForgetWizard& wizard() const { return wizard_; }
  int64_t step() const { return wizard_.step(); }
  // Null before the view is loaded.
  RegisterTFView* tfView() const { return tfView_; }
  ui::Label* tipsLabel() const { return tipsLabel_; }
  ui::Button* doneButton() const { return doneButton_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }
  TipsAlertView* tipsAlertView() const { return tipsAlertView_.get(); }

  void clickDoneButton();
  void sendCapthca(const QString& account);
  void resetPassword();
  // Shows the wizard's step: the row's name, placeholder and value, the hint, the button.
  void modifyViewDisplayWithStep();
  void showTipsWithTips(const QString& text, std::function<void()> completion);

  // RegisterTFViewDelegate
  void didBeginEditing(ui::TextField* field, int64_t tag) override;
  void didEndEditing(ui::TextField* field, int64_t tag) override;
  bool changeTextField(ui::TextField* field, int location, int length, const QString& replacement,
                       int64_t tag) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layoutViews();
  void startIndicator();
  void stopIndicator();
  void showOutcome(const ForgetWizard::Outcome& outcome, std::function<void()> afterTip);
  // A tip whose hiding shows the wizard's step again, if the screen is still there.
  std::function<void()> showStepAfterTip();
  void codeReplied(const CloudReply& reply);
  void resetReplied(const CloudReply& reply);

  ForgetWizard wizard_;
  RegisterTFView* tfView_ = nullptr;
  ui::Label* tipsLabel_ = nullptr;
  ui::Button* doneButton_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  std::unique_ptr<TipsAlertView> tipsAlertView_;
};

}  // namespace account

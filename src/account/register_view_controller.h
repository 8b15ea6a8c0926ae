#pragma once

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

#include "account/code_countdown.h"
#include "account/my_http_manneger.h"
#include "account/protocol_view.h"
#include "account/register_model.h"
#include "account/register_tf_view.h"
#include "account/registration_requests.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"
#include "ui_foundation/base_view_controller.h"

namespace account {

struct CloudReply;

// The screen on which a new user makes a cloud account: an e-mail address or phone number, the
// password twice, a verification code asked for with a 60-second countdown, and the terms box.
// A "success" hands the form back to the opener and closes the screen.
class RegisterViewController : public BaseViewController,
                               public RegisterTFViewDelegate,
                               public ProtocolViewDelegate {
  Q_OBJECT

 public:
  enum RowTag : int64_t { kAccountRow = 50, kPasswordRow = 51, kConfirmRow = 52, kCodeRow = 53 };
  static constexpr int kCountdownSeconds = 60;

  using RegisterSuccessBlock = std::function<void(const RegisterModel&)>;

  RegisterViewController();
  ~RegisterViewController() override;

  // Called with the filled form once the screen has closed after a "success".
  void setRegisterSuccessBlock(RegisterSuccessBlock block) {
    registerSuccessBlock_ = std::move(block);
  }
  void setCountdown(std::shared_ptr<CodeCountdown> countdown) { countdown_ = std::move(countdown); }

  const RegisterModel& registerModel() const { return registerModel_; }
  // Null before the view is loaded.
  RegisterTFView* row(int64_t tag) const;
  ui::Button* capthcaButton() const { return capthcaButton_; }
  ui::Button* registerButton() const { return registerButton_; }
  ProtocolView* protocolView() const { return protocolView_; }
  ui::ImageView* headImageView() const { return headImageView_; }
  ui::ActivityIndicatorView* indicatorView() const { return indicatorView_; }

  void clickBackButton();
  void sendCapthcaBtnClick();
  void sendCapthca(HttpCompletionHandler completion);
  void startCountdownTimer();
  void cancleCountdownTiemr();
  void clickRegisterButton();
  void dealRegister();
  void registerAccount(const RegisterRequest& request);

  // Keeps the edited row above a keyboard whose end frame (window coordinates) is given.
  void keyBoardWillShow(int durationMs, const QRect& endFrame);
  void keyBoardWillHide(int durationMs);

  // RegisterTFViewDelegate
  void didBeginEditing(ui::TextField* field, int64_t tag) override;
  void didEndEditing(ui::TextField* field, int64_t tag) override;
  bool textFieldDidChange(ui::TextField* field) override;

  // ProtocolViewDelegate
  void clickProtocolViewButtonWithType(int64_t type, bool state) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void buildRows();
  void layoutViews();
  void observeKeyboard();
  void moveView(const QRect& frame, int durationMs);
  void endEditing();
  void startIndicator();
  void stopIndicator();
  void showCountdown(int remaining);
  void codeReplied(const CloudReply& reply);
  void registerReplied(const CloudReply& reply);

  RegisterSuccessBlock registerSuccessBlock_;
  std::shared_ptr<CodeCountdown> countdown_;
  RegisterModel registerModel_;
  QPointer<ui::TextField> textField_;
  ui::ImageView* headImageView_ = nullptr;
  RegisterTFView* rows_[4] = {};
  ui::View* codeRowFrame_ = nullptr;
  ui::Button* capthcaButton_ = nullptr;
  ProtocolView* protocolView_ = nullptr;
  ui::Button* registerButton_ = nullptr;
  ui::View* indicatorCover_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  QRect editedRowFrame_;
  QRect savedViewFrame_;  // empty until a keyboard first moves the view
};

}  // namespace account

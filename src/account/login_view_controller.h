#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "account/login_tf_view.h"
#include "account/other_login_view.h"
#include "account/sign_in_flows.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "ui_foundation/base_view_controller.h"

namespace account {

// The sign-in screen: account and password with remembered passwords per user name, the sign-in,
// registration and forgotten-password buttons and the other sign-in methods. The roads
// themselves are SignInFlows'; this screen supplies the texts, the tips and the indicator.
class LoginViewController : public BaseViewController,
                            public SignInFlowsHost,
                            public ui::TextFieldDelegate,
                            public OtherLoginViewDelegate {
  Q_OBJECT

 public:
  // The device list, made by the subsystem that owns it.
  using ScreenFactory = std::function<std::shared_ptr<ui::ViewController>()>;
  static void setDeviceListFactory(ScreenFactory factory);

  static constexpr const char* kRememberedPasswordPrefix = "userSSID_";
  static constexpr const char* kLatestUserKey = "LatestUserSSID";

  explicit LoginViewController(uint64_t popUpState = 0);
  ~LoginViewController() override;

  uint64_t popUpState() const { return flows_->popUpState(); }
  void setPopUpState(uint64_t state) { flows_->setPopUpState(state); }
  SignInFlows& flows() { return *flows_; }

  LoginTFView* userIDTF() const { return userIDTF_; }
  LoginTFView* pwTF() const { return pwTF_; }
  ui::Button* remButton() const { return remButton_; }
  ui::Button* loginButton() const { return loginButton_; }
  OtherLoginView* otherLoginView() const { return otherLoginView_; }
  ui::ActivityIndicatorView* indicatorView();
  QWidget* viewWithTag(int tag) const;

  void clickLoginButton();
  void clickButton(int tag);
  void clickRemeberButton();
  void getUserInfo();
  void saveUserInfo();
  void saveLatestUserSSID();
  void getLatestUserSSID();
  void showTipsWithContent(const QString& text) { showTips(text); }

  // Keyboard avoidance: how far the view moves up so the focused row ends 5 points above a
  // keyboard whose top is at `keyboardTop` (0: it stays).
  static int keyboardLift(const QRect& focusedRow, int keyboardTop);
  void keyBoardWillShow(int durationMs, const QRect& endFrame);
  void keyBoardWillHide(int durationMs);

  // SignInFlowsHost
  QString typedUsername() const override;
  QString typedPassword() const override;
  void showTips(const QString& text) override;
  void startIndicator() override;
  void stopIndicator() override;
  void passwordRefused() override;
  void pushDeviceList() override;
  void dismissSignIn() override;
  QWidget* presentingScreen() override { return this; }

  // ui::TextFieldDelegate
  bool textFieldShouldBeginEditing(ui::TextField* field) override;
  void textFieldDidBeginEditing(ui::TextField* field) override;
  void textFieldDidEndEditing(ui::TextField* field) override;
  bool shouldChangeCharactersInRange(ui::TextField* field, int location, int length,
                                     const QString& replacement) override;
  bool textFieldShouldReturn(ui::TextField* field) override;

  // OtherLoginViewDelegate
  void didClickOtherLoginButtonWithTag(int64_t tag) override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layoutViews();
  void observeKeyboard(bool observe);
  void endEditing();

  std::shared_ptr<SignInFlows> flows_;
  ui::ImageView* headImageView_ = nullptr;
  QWidget* userRow_ = nullptr;
  QWidget* passwordRow_ = nullptr;
  LoginTFView* userIDTF_ = nullptr;
  LoginTFView* pwTF_ = nullptr;
  QWidget* topLine_ = nullptr;
  QWidget* userLine_ = nullptr;
  QWidget* passwordLine_ = nullptr;
  QWidget* rememberStrip_ = nullptr;
  ui::Button* remButton_ = nullptr;
  ui::Label* rememberLabel_ = nullptr;
  ui::Button* loginButton_ = nullptr;
  ui::Button* registerButton_ = nullptr;
  ui::Button* forgetButton_ = nullptr;
  OtherLoginView* otherLoginView_ = nullptr;
  QWidget* indicatorCover_ = nullptr;
  ui::ActivityIndicatorView* indicatorView_ = nullptr;
  QPointer<ui::TextField> tmpTextField_;
  QString filledFor_;  // the user name the password field was last filled for
  QRect tempRect_;
  QMetaObject::Connection keyboardConnection_;
};

}  // namespace account

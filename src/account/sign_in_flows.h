#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "account/authorization_attempt.h"
#include "account/facebook_login_helper.h"
#include "account/my_http_manneger.h"
#include "account/we_chat_api_manneger.h"

class QWidget;

namespace account {

// What the sign-in roads need of the sign-in screen. Main thread only.
class SignInFlowsHost {
 public:
  virtual ~SignInFlowsHost() = default;
  virtual QString typedUsername() const = 0;
  virtual QString typedPassword() const = 0;
  virtual void showTips(const QString& text) = 0;
  virtual void startIndicator() = 0;
  virtual void stopIndicator() = 0;
  // The cloud refused the name and password, after its tip: the password is typed again.
  virtual void passwordRefused() = 0;
  virtual void pushDeviceList() = 0;
  virtual void dismissSignIn() = 0;
  virtual QWidget* presentingScreen() = 0;
};

// The three roads to a cloud session (account, WeChat, Facebook), the session writes and the
// routing by role. Replies arrive on the request client's thread; everything that touches the
// screen, the session record or the navigation runs on the main thread. The roads keep running
// when the screen goes away (detachHost), as a sign-in in flight still stores its session.
class SignInFlows : public WeChatApiMannegerDelegate,
                    public std::enable_shared_from_this<SignInFlows> {
 public:
  static constexpr const char* kWeChatIcon = "ic_wechat_pressed";
  static constexpr const char* kFacebookIcon = "ic_facebook";
  static constexpr const char* kWeChatSecret = "7c1e0b3f9a52d4e6c8b0f1a3e5d7c9b2";

  static std::shared_ptr<SignInFlows> create(SignInFlowsHost* host);
  void detachHost();

  // 0: the root of the Devices tab (success pushes the device list); 1: presented after a
  // logout or an invalid token (success posts "userReLoginSuccess" and dismisses).
  void setPopUpState(uint64_t state) { popUpState_ = state; }
  uint64_t popUpState() const { return popUpState_; }

  // The other-login icons: WeChat when its app is installed, then Facebook.
  const QStringList& otherLoginImageNames() const { return imageNames_; }
  void didClickOtherLoginButtonWithTag(int64_t tag);

  void loginFuction();
  void sendAuthRequest();
  void managerDidRevAuthResp(const SendAuthResp& resp) override;
  void getWeChatAccessTokenWithCode(const QString& code);
  void wechatLoginWithAccessToken(const QString& accessToken, const QString& openId);
  void sendFacebookAuthRequest();
  void facebookServerRequest(const QString& accessToken);
  void getUserInformation();
  FacebookLoginHelper& fbLoginHelper();

 private:
  enum class Road { Account, WeChat, Facebook };

  explicit SignInFlows(SignInFlowsHost* host);
  // Runs `work` on the main thread with this object kept alive.
  void onMain(std::function<void(SignInFlows&)> work);
  void withHost(const std::function<void(SignInFlowsHost&)>& work);
  // Why the cloud or the provider could not be asked, as a tip.
  void showFailure(const HttpError& error);
  // Queues `text` as a tip on the main thread.
  void showTip(const QString& text);
  void handleThirdPartyReply(Road road, const std::optional<QByteArray>& data,
                             const std::optional<HttpUrlResponse>& response,
                             const std::optional<HttpError>& error);
  void commitSession(Road road, const QJsonObject& reply, const QString& username,
                     const QString& password);

  SignInFlowsHost* host_;
  uint64_t popUpState_ = 0;
  QStringList imageNames_;
  AuthorizationAttempt weChatAttempt_;
  std::unique_ptr<FacebookLoginHelper> fbLoginHelper_;
};

}  // namespace account

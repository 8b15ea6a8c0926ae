#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "account/facebook_sdk.h"

class QWidget;

namespace account {

// Facebook sign-in for the sign-in screen: logs in with the public profile, reports the result
// and, when the signed-in Facebook user changes, that user's id and name. Main thread.
class FacebookLoginHelper {
 public:
  using AuthorizedResultBlock =
      std::function<void(const std::optional<FBSDKLoginManagerLoginResult>&)>;
  using TokenDidChangeBlock = std::function<void(const std::optional<QJsonObject>& profile)>;

  FacebookLoginHelper();
  ~FacebookLoginHelper();
  FacebookLoginHelper(const FacebookLoginHelper&) = delete;
  FacebookLoginHelper& operator=(const FacebookLoginHelper&) = delete;

  void sendFacebookAuth(QWidget* from, AuthorizedResultBlock authorized,
                        TokenDidChangeBlock tokenDidChange);
  const QString& userID() const { return userID_; }

 private:
  void addFacebookAcessTokenChangeNoti();
  void _updateContent();

  QString userID_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // answers after destruction are dropped
  TokenDidChangeBlock tokenDidChangeBlock_;
  AuthorizedResultBlock authorizedResultBlock_;
};

}  // namespace account

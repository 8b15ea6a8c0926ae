/*
 * Runs a Facebook sign-in and reports it through two blocks. The login's outcome goes to the
 * first; a notified change of user may start a profile request, whose answer goes to the second.
 * userID_ ties them together: it holds the user last signed in here, for whom no profile is asked
 * again.
 */
#include "account/facebook_login_helper.h"

#include "account/app_messages.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"

namespace account {

FacebookLoginHelper::FacebookLoginHelper() { addFacebookAcessTokenChangeNoti(); }

FacebookLoginHelper::~FacebookLoginHelper() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void FacebookLoginHelper::addFacebookAcessTokenChangeNoti() {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kFBSDKAccessTokenDidChangeNotification, [this](const platform::Notification& n) {
        // A new token for the same user carries false and is passed over, as is a notification
        // without the key.
        if (n.userInfo.value(kFBSDKAccessTokenDidChangeUserIDKey).toBool()) _updateContent();
      });
}

void FacebookLoginHelper::sendFacebookAuth(QWidget* from, AuthorizedResultBlock authorized,
                                           TokenDidChangeBlock tokenDidChange) {
  // Both blocks are stored before the SDK is called, since logOut() can already post a token
  // change. A second call replaces them.
  authorizedResultBlock_ = std::move(authorized);
  tokenDidChangeBlock_ = std::move(tokenDidChange);
  FacebookSdk& sdk = FacebookSdk::shared();
  sdk.logOut();
  sdk.logInWithReadPermissions(
      {QStringLiteral("public_profile")}, from,
      [this, life = std::weak_ptr<int>(life_)](
          const std::optional<FBSDKLoginManagerLoginResult>& result,
          const std::optional<FBSDKError>& error) {
        // The SDK can outlive this object, so life_ is checked before any member is touched.
        if (life.expired()) return;
        DLOG("Facebook login: permissions %s, error %s, user %s",
             result ? qPrintable(result->grantedPermissions.join(',')) : "",
             error ? qPrintable(error->localizedDescription) : "",
             result && result->token ? qPrintable(result->token->userID) : "");
        if (error) {
          AppMessages::showMsg(error->localizedDescription);
        } else if (result && result->isCancelled) {
          DLOG("Facebook login cancelled");
        } else if (result && result->token) {
          userID_ = result->token->userID;
        }
        // Runs for every outcome: an error arrives as nothing, a cancelled login as a result with
        // isCancelled set. userID_ is updated by then.
        if (authorizedResultBlock_) authorizedResultBlock_(error ? std::nullopt : result);
      });
}

void FacebookLoginHelper::_updateContent() {
  const auto token = FacebookSdk::shared().currentAccessToken();
  // A logout leaves no token and stops here. So does user 7 signing in again: the logout before it
  // makes the change read as none to 7, but userID_ is still 7.
  if (!token || token->userID == userID_) return;
  FacebookSdk::shared().startGraphRequest(
      QStringLiteral("me?fields=id,name"),
      [this, life = std::weak_ptr<int>(life_)](const std::optional<QJsonObject>& profile,
                                               const std::optional<FBSDKError>& error) {
        if (life.expired()) return;
        DLOG("Facebook profile %s %s", profile ? "received" : "missing",
             error ? qPrintable(error->localizedDescription) : "");
        // A failed request still calls the block, with no profile.
        if (tokenDidChangeBlock_) tokenDidChangeBlock_(profile);
      });
}

}  // namespace account

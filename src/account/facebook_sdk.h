#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "account/authorization_attempt.h"

class QWidget;

namespace account {

struct FBSDKAccessToken {
  QString tokenString;
  QString userID;
};

struct FBSDKLoginManagerLoginResult {
  bool isCancelled = false;
  std::optional<FBSDKAccessToken> token;
  QStringList grantedPermissions;
};

struct FBSDKError {
  QString localizedDescription;
};

// Posted on the main thread when the current access token changes; the user info's
// kFBSDKAccessTokenDidChangeUserIDKey is true when the signed-in user changed.
inline constexpr const char* kFBSDKAccessTokenDidChangeNotification =
    "FBSDKAccessTokenDidChangeNotification";
inline constexpr const char* kFBSDKAccessTokenDidChangeUserIDKey =
    "FBSDKAccessTokenDidChangeUserIDKey";

// The Facebook login library as the app uses it. On Linux the login dialog opens in the browser
// and answers through the app's URL. Every block runs on the main thread.
class FacebookSdk {
 public:
  using LoginHandler = std::function<void(const std::optional<FBSDKLoginManagerLoginResult>&,
                                          const std::optional<FBSDKError>&)>;
  using GraphHandler =
      std::function<void(const std::optional<QJsonObject>&, const std::optional<FBSDKError>&)>;

  virtual ~FacebookSdk() = default;
  // The app's launch, with the options it was started with. The browser road sets nothing up
  // ahead of a sign-in, so the default only logs.
  virtual bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions);
  virtual void logOut() = 0;
  virtual void logInWithReadPermissions(const QStringList& permissions, QWidget* from,
                                        LoginHandler handler) = 0;
  virtual std::optional<FBSDKAccessToken> currentAccessToken() const = 0;
  virtual void startGraphRequest(const QString& graphPath, GraphHandler handler) = 0;
  virtual bool handleOpenURL(const QUrl& url) = 0;

  static FacebookSdk& shared();
  static void setShared(std::shared_ptr<FacebookSdk> sdk);
};

class BrowserFacebookSdk : public FacebookSdk {
 public:
  static constexpr const char* kAppId = "1024357987654321";
  static constexpr const char* kRedirect = "porchlight://facebook/authorize";

  void logOut() override;
  void logInWithReadPermissions(const QStringList& permissions, QWidget* from,
                                LoginHandler handler) override;
  std::optional<FBSDKAccessToken> currentAccessToken() const override;
  void startGraphRequest(const QString& graphPath, GraphHandler handler) override;
  bool handleOpenURL(const QUrl& url) override;

 private:
  void setCurrentAccessToken(std::optional<FBSDKAccessToken> token);

  std::optional<FBSDKAccessToken> current_;
  LoginHandler pending_;
  AuthorizationAttempt attempt_;
  QStringList pendingPermissions_;
};

}  // namespace account

/*
 * Signs in to Facebook through a browser page and keeps the token that comes back. A login stores
 * its handler and opens the page with a fresh state; the answer returns through handleOpenURL(),
 * which checks that state, sets the token and calls the handler. Token changes, a logout's
 * included, are posted as notifications, and profile requests carry the current token. One login
 * waits at a time.
 */
#include "account/facebook_sdk.h"

#include <QJsonDocument>
#include <QUrlQuery>

#include "account/external_browser.h"
#include "account/my_http_manneger.h"
#include "account/provider_services.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"

namespace account {
FacebookSdk& FacebookSdk::shared() {
  return SharedService<FacebookSdk>::get([] { return std::make_shared<BrowserFacebookSdk>(); });
}

void FacebookSdk::setShared(std::shared_ptr<FacebookSdk> sdk) {
  SharedService<FacebookSdk>::set(std::move(sdk));
}

bool FacebookSdk::didFinishLaunchingWithOptions(const QVariantMap& launchOptions) {
  DLOG("Facebook app id %s, launched with %s", BrowserFacebookSdk::kAppId,
       qPrintable(launchOptions.keys().join(',')));
  return true;
}

// Posts only when the token appears, goes or has another string. Replacing user 7's "t1" with "t2"
// posts false for the user key; going from user 7 to user 8 with a new token posts true.
void BrowserFacebookSdk::setCurrentAccessToken(std::optional<FBSDKAccessToken> token) {
  const QString before = current_ ? current_->userID : QString();
  const QString after = token ? token->userID : QString();
  // Once the first test fails, both tokens are present or both absent, so checking token is enough
  // before reading current_.
  const bool changed = current_.has_value() != token.has_value() ||
                       (token && current_->tokenString != token->tokenString);
  // Stored before the post, so that an observer asking for currentAccessToken() gets the new one.
  current_ = std::move(token);
  if (!changed) return;
  platform::NotificationCenter::defaultCenter().post(
      kFBSDKAccessTokenDidChangeNotification, this,
      {{kFBSDKAccessTokenDidChangeUserIDKey, before != after}});
}

void BrowserFacebookSdk::logOut() { setCurrentAccessToken(std::nullopt); }

void BrowserFacebookSdk::logInWithReadPermissions(const QStringList& permissions, QWidget*,
                                                  LoginHandler handler) {
  // A handler still waiting is dropped without a call, and begin() replaces its state, so a late
  // answer to the earlier page is refused.
  pending_ = std::move(handler);
  pendingPermissions_ = permissions;
  const QString state = attempt_.begin();
  const QString url = MyHttpManneger::urlWithQuery(facebookUrl(QStringLiteral("dialog/oauth")),
                                                   {{"client_id", kAppId},
                                                    {"redirect_uri", kRedirect},
                                                    {"response_type", "token"},
                                                    {"scope", permissions.join(',')},
                                                    {"state", state}});
  // Opened last, when the handler, the permissions and the state are all in place for the answer.
  ExternalBrowser::shared().open(QUrl(url, QUrl::StrictMode));
}

std::optional<FBSDKAccessToken> BrowserFacebookSdk::currentAccessToken() const { return current_; }

bool BrowserFacebookSdk::handleOpenURL(const QUrl& url) {
  // The answer travels in the query or the fragment, so the comparison leaves both out; the rest
  // must equal kRedirect.
  if (url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment) != QLatin1String(kRedirect))
    return false;
  // A success comes in the fragment, a refusal or an error in the query.
  QUrlQuery answer(url.fragment(QUrl::FullyEncoded));
  // The query is read only when the fragment holds no items, so the fragment wins if both are
  // filled.
  if (answer.isEmpty()) answer = QUrlQuery(url);
  // A wrong state returns false and leaves the login waiting. The right one is used up, so opening
  // the same link again is refused.
  if (!pending_ || !attempt_.take(answer.queryItemValue("state", QUrl::FullyDecoded))) return false;
  // The handler is moved out before it is called, so it may start another login without that one's
  // handler being cleared afterwards. A moved-from std::function need not be empty, hence the
  // explicit null.
  LoginHandler handler = std::move(pending_);
  pending_ = nullptr;

  // Values are decoded only after the items were split, so a %26 inside one becomes "&" without
  // cutting it in two.
  const QString error = answer.queryItemValue("error", QUrl::FullyDecoded);
  if (error == QLatin1String("access_denied")) {
    // A refusal by the user is a cancelled result, not an error.
    handler(FBSDKLoginManagerLoginResult{true, std::nullopt, {}}, std::nullopt);
  } else if (!error.isEmpty() || !answer.hasQueryItem("access_token")) {
    // An answer with neither an error nor a token also lands here, and the fallback text keeps the
    // message from being empty.
    QString text = answer.queryItemValue("error_description", QUrl::FullyDecoded);
    if (text.isEmpty()) text = QStringLiteral("Facebook sign-in failed");
    handler(std::nullopt, FBSDKError{text});
  } else {
    const FBSDKAccessToken token{answer.queryItemValue("access_token", QUrl::FullyDecoded),
                                 answer.queryItemValue("user_id", QUrl::FullyDecoded)};
    // Set before the handler runs, so the change is posted first and the handler finds the new
    // token in place.
    setCurrentAccessToken(token);
    // The permissions reported are those asked for; the answer is not searched for its own list.
    handler(FBSDKLoginManagerLoginResult{false, token, pendingPermissions_}, std::nullopt);
  }
  return true;
}

// The token follows "&" for "me?fields=id,name" but "?" for a plain "me". Without a token the
// handler is called within this call; a request's outcome comes later, on the main thread.
void BrowserFacebookSdk::startGraphRequest(const QString& graphPath, GraphHandler handler) {
  if (!current_) {
    handler(std::nullopt, FBSDKError{QStringLiteral("not signed in to Facebook")});
    return;
  }
  // The path carries its own query ("me?fields=id,name"); the token is added to it.
  const QString url = facebookUrl(graphPath) + (graphPath.contains('?') ? "&" : "?") +
                      QStringLiteral("access_token=") +
                      MyHttpManneger::escapeQueryValue(current_->tokenString);
  MyHttpManneger::shareManneger().getHttpRequestWithUrl(
      url, [handler = std::move(handler)](const std::optional<QByteArray>& data,
                                          const std::optional<HttpUrlResponse>& response,
                                          const std::optional<HttpError>& error) {
        std::optional<QJsonObject> result;
        std::optional<FBSDKError> failure;
        // A missing or malformed body gives a document that is no object, which the checks below
        // turn into a failure.
        const QJsonDocument doc = QJsonDocument::fromJson(data.value_or(QByteArray()));
        // Tested first, so that the request's own error text is passed on and not the general one.
        if (error) {
          failure = FBSDKError{error->text};
        } else if (!response || response->statusCode != 200 || !doc.isObject()) {
          failure = FBSDKError{QStringLiteral("Facebook profile request failed")};
        } else {
          result = doc.object();
        }
        // Exactly one of result and failure is set. Both are copied, as they are locals of a
        // completion that has ended by then.
        platform::MainQueue::async([handler, result, failure] { handler(result, failure); });
      });
}

}  // namespace account

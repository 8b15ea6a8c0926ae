/*
 * Takes a user from the sign-in screen to a stored cloud session by account, WeChat or Facebook.
 * The account road posts what was typed, while the other two first obtain a provider token and
 * post that, meeting again in handleThirdPartyReply. Successful replies on all three end in
 * commitSession, which fills the shared UserLoginModel, saves it and then navigates. Reply
 * callbacks parse and log where they arrive, then hand screen and session work to the main thread
 * through onMain. The host pointer may be cleared at any moment between those steps, so screen
 * calls from replies go through withHost.
 */
#include "account/sign_in_flows.h"

#include <QJsonDocument>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/provider_services.h"
#include "account/user_login_model.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/secret_store.h"
#include "platform/strings.h"
#include "platform/user_defaults.h"

namespace account {
namespace {

// Treats a key holding JSON null like a missing key. An empty string still counts as present, so
// callers that need content test for that themselves.
bool has(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return !v.isUndefined() && !v.isNull();
}

// Going through QVariant lets a number be read as text too: 42 gives "42". A missing or null value
// gives an empty string, as does an object or an array.
QString text(const QJsonObject& o, const char* key) {
  return o.value(QLatin1String(key)).toVariant().toString();
}

// Accepts an id sent as a number or as digits in a string: 42 and "42" both give 42. A missing key
// or a string that is not a number gives 0, so a caller that must tell 0 from absent checks has()
// first.
int64_t integer(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString().toLongLong() : v.toInteger();
}

// Missing data is parsed as empty bytes, so no body, invalid JSON and a JSON array all come back
// as nullopt. Callers need one test for a reply they cannot read.
std::optional<QJsonObject> object(const std::optional<QByteArray>& data) {
  const QJsonDocument doc = QJsonDocument::fromJson(data.value_or(QByteArray()));
  if (!doc.isObject()) return std::nullopt;
  return doc.object();
}

QByteArray pretty(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Indented); }

// Status 0 in the log means that no HTTP response came with the reply. The body is passed through
// loggableBody before it is written.
void logRefusal(const char* road, const std::optional<HttpUrlResponse>& response,
                const std::optional<QByteArray>& data) {
  DLOG("%s: no session in the reply, status %d, body %s", road, response ? response->statusCode : 0,
       platform::loggableBody(data.value_or(QByteArray())).constData());
}

}  // namespace

// The constructor is private, so make_shared cannot reach it. The object has to be owned by a
// shared_ptr from the start, because onMain and the request callbacks call shared_from_this().
std::shared_ptr<SignInFlows> SignInFlows::create(SignInFlowsHost* host) {
  return std::shared_ptr<SignInFlows>(new SignInFlows(host));
}

// The order of this list gives the buttons their tags. With WeChat installed, tag 0 is WeChat and
// tag 1 is Facebook; without it, Facebook is tag 0. The check runs once, so an app installed later
// does not appear in this object's list.
SignInFlows::SignInFlows(SignInFlowsHost* host) : host_(host) {
  if (WeChatApi::shared().isWXAppInstalled()) imageNames_ << kWeChatIcon;
  imageNames_ << kFacebookIcon;
}

// Requests already out are not cancelled. Their callbacks hold this object, and withHost then
// skips the screen calls while commitSession still writes the session.
void SignInFlows::detachHost() { host_ = nullptr; }

// The strong reference travels with the queued work, so the object outlives a screen that has
// dropped it. The host is looked up when the work runs, not when it is queued, so a detach in
// between is noticed.
void SignInFlows::onMain(std::function<void(SignInFlows&)> work) {
  platform::MainQueue::async([self = shared_from_this(), work = std::move(work)] { work(*self); });
}

// Reads host_ without a lock, so it belongs on the main thread, where detachHost clears the
// pointer.
void SignInFlows::withHost(const std::function<void(SignInFlowsHost&)>& work) {
  if (host_) work(*host_);
}

FacebookLoginHelper& SignInFlows::fbLoginHelper() {
  if (!fbLoginHelper_) fbLoginHelper_ = std::make_unique<FacebookLoginHelper>();
  return *fbLoginHelper_;
}

// The tag is a position in imageNames_, and one outside the list is ignored. The icon name picks
// the road, because the same tag means different providers depending on whether WeChat is
// installed.
void SignInFlows::didClickOtherLoginButtonWithTag(int64_t tag) {
  if (tag < 0 || tag >= imageNames_.size()) return;
  if (imageNames_[tag] == QLatin1String(kWeChatIcon)) {
    sendAuthRequest();
  } else {
    sendFacebookAuthRequest();
  }
}

// Checks the name before the password, so with both empty only the tip about the name appears.
// Nothing is sent and the indicator does not start until both are filled.
void SignInFlows::loginFuction() {
  if (!host_) return;
  // The texts sent are the texts stored: an edit made while the request runs is not committed.
  const QString username = host_->typedUsername();
  const QString password = host_->typedPassword();
  if (username.isEmpty()) {
    host_->showTips(platform::Strings::get("LoginViewLanguage5"));
    return;
  }
  if (password.isEmpty()) {
    host_->showTips(platform::Strings::get("LoginViewLanguage6"));
    return;
  }
  const QByteArray body = pretty({{"username", username}, {"password", password}});
  host_->startIndicator();
  MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      CloudAPIBaseURL() + QStringLiteral("/user/login"), body,
      [self = shared_from_this(), username, password](
          const std::optional<QByteArray>& data, const std::optional<HttpUrlResponse>& response,
          const std::optional<HttpError>& error) {
        // Queued ahead of the branches below, so the indicator is stopped for an error, a refusal
        // and a success alike.
        self->onMain(
            [](SignInFlows& flows) { flows.withHost([](auto& h) { h.stopIndicator(); }); });
        if (error) {
          DLOG("sign-in failed: %s", qPrintable(error->text));
          self->showFailure(*error);
          return;
        }
        const auto reply = object(data);
        // Any "message", even a null one, makes the reply a refusal.
        const bool refusal = !reply || reply->contains(QLatin1String("message")) ||
                             !has(*reply, "reflash_key") || !has(*reply, "token");
        if (refusal) logRefusal("sign-in", response, data);
        if (!reply) return self->showTip(httpFailureText(HttpFailure::BadReply));
        // The reply object is copied into the work because the callback has returned by the time
        // main runs it. Name and password travel along for commitSession.
        self->onMain([reply = *reply, username, password](SignInFlows& flows) {
          // Tested before the keys, so a reply with both a message and a token is a refusal and no
          // session is stored.
          if (reply.contains(QLatin1String("message"))) {
            const QString word = text(reply, "message");
            // Just these two words mean that the typed password was turned down: they choose the
            // more specific tip and call passwordRefused. Any other message gets the general tip
            // and leaves the fields alone.
            const bool refused = word == QLatin1String("username or password error") ||
                                 word == QLatin1String("password length error");
            flows.withHost([&](auto& h) {
              h.showTips(
                  platform::Strings::get(refused ? "LoginViewLanguage7" : "LoginViewLanguage8"));
              if (refused) h.passwordRefused();
            });
          } else if (has(reply, "reflash_key") && has(reply, "token")) {
            flows.commitSession(Road::Account, reply, username, password);
          } else {
            flows.withHost(
                [](auto& h) { h.showTips(platform::Strings::get("LoginViewLanguage8")); });
          }
        });
      });
}

// The value from begin() goes out with the request and is matched against resp.state when the
// answer arrives. If the request could not be sent, the attempt is ended at once, as no answer
// will come for it.
void SignInFlows::sendAuthRequest() {
  const bool sent =
      WeChatApi::shared().sendAuthReq(QStringLiteral("snsapi_userinfo"), weChatAttempt_.begin());
  if (!sent) weChatAttempt_.end();
  DLOG("WeChat authorisation request %s", sent ? "sent" : "not sent");
}

// The state is checked before the error code, so an answer that take() turns down goes no further,
// whatever its code says. A cancelled authorisation ends here without a tip.
void SignInFlows::managerDidRevAuthResp(const SendAuthResp& resp) {
  if (!weChatAttempt_.take(resp.state)) {
    DLOG("WeChat answer refused: it answers no authorisation request waiting here");
    return;
  }
  if (resp.errCode != 0) {
    DLOG("WeChat authorisation cancelled or refused (%d)", resp.errCode);
    return;
  }
  getWeChatAccessTokenWithCode(resp.code);
}

// Exchanges the one-time code for an access token and an openid, then passes both to the cloud. On
// success the indicator is left running on purpose: the second request follows directly, and
// handleThirdPartyReply stops it.
void SignInFlows::getWeChatAccessTokenWithCode(const QString& code) {
  withHost([](auto& h) { h.startIndicator(); });
  const QString url = MyHttpManneger::urlWithQuery(
      weChatUrl(QStringLiteral("sns/oauth2/access_token")), {{"appid", BrowserWeChatApi::kAppId},
                                                             {"secret", kWeChatSecret},
                                                             {"code", code},
                                                             {"grant_type", "authorization_code"}});
  MyHttpManneger::shareManneger().getHttpRequestWithUrl(
      url, [self = shared_from_this()](const std::optional<QByteArray>& data,
                                       const std::optional<HttpUrlResponse>& response,
                                       const std::optional<HttpError>& error) {
        // Used just on the paths that end the road here. Capturing self by reference is enough,
        // since stop is called before this callback returns.
        auto stop = [&self] {
          self->onMain(
              [](SignInFlows& flows) { flows.withHost([](auto& h) { h.stopIndicator(); }); });
        };
        if (error) {
          self->showFailure(*error);
          return stop();
        }
        const auto reply = object(data);
        const QString accessToken = reply ? text(*reply, "access_token") : QString();
        const QString openId = reply ? text(*reply, "openid") : QString();
        // Not JSON, WeChat's own refusal, or no token to go on with: the road ends here, visibly.
        if (!reply || has(*reply, "errcode") || accessToken.isEmpty() || openId.isEmpty()) {
          logRefusal("WeChat code exchange", response, data);
          stop();
          return self->showTip(reply ? platform::Strings::get("LoginViewLanguage8")
                                     : httpFailureText(HttpFailure::BadReply));
        }
        auto& defaults = platform::UserDefaults::standard();
        // Both WeChat tokens go to the secret store and the openid to the user defaults. Unlike
        // the other two values, a missing refresh token does not end the road; it is stored as an
        // empty string.
        UserLoginModel::secrets().setString(kWeChatAccessTokenKey, accessToken);
        defaults.setString("openid", openId);
        UserLoginModel::secrets().setString(kWeChatRefreshTokenKey, text(*reply, "refresh_token"));
        defaults.synchronize();
        self->wechatLoginWithAccessToken(accessToken, openId);
      });
}

void SignInFlows::wechatLoginWithAccessToken(const QString& accessToken, const QString& openId) {
  if (accessToken.isEmpty() || openId.isEmpty()) return;
  MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
      CloudAPIBaseURL() + QStringLiteral("/user/weixin/app/login"),
      pretty({{"access_token", accessToken}, {"openid", openId}}),
      [self = shared_from_this()](const std::optional<QByteArray>& data,
                                  const std::optional<HttpUrlResponse>& response,
                                  const std::optional<HttpError>& error) {
        self->handleThirdPartyReply(Road::WeChat, data, response, error);
      });
}

void SignInFlows::sendFacebookAuthRequest() {
  // This object owns the login helper, so the result callback holds it weakly and does not prolong
  // its life while the user is away in the Facebook dialog.
  std::weak_ptr<SignInFlows> weak = weak_from_this();
  fbLoginHelper().sendFacebookAuth(
      host_ ? host_->presentingScreen() : nullptr,
      [weak](const std::optional<FBSDKLoginManagerLoginResult>& result) {
        if (!result) {
          DLOG("Facebook sign-in: process error");
        } else if (result->isCancelled) {
          DLOG("Facebook sign-in cancelled");
        } else if (auto self = weak.lock(); self && self->host_ && result->token) {
          self->facebookServerRequest(result->token->tokenString);
        }
      },
      [](const std::optional<QJsonObject>& profile) {
        DLOG("Facebook user %s", profile ? qPrintable(profile->value("name").toString()) : "");
      });
}

void SignInFlows::facebookServerRequest(const QString& accessToken) {
  if (accessToken.isEmpty()) return;
  // The hop to main lets this be called from whichever thread delivers the Facebook result, since
  // startIndicator touches the screen.
  onMain([accessToken](SignInFlows& flows) {
    flows.withHost([](auto& h) { h.startIndicator(); });
    MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(
        CloudAPIBaseURL() + QStringLiteral("/user/facebook/app/login"),
        pretty({{"access_token", accessToken}}),
        [self = flows.shared_from_this()](const std::optional<QByteArray>& data,
                                          const std::optional<HttpUrlResponse>& response,
                                          const std::optional<HttpError>& error) {
          self->handleThirdPartyReply(Road::Facebook, data, response, error);
        });
  });
}

// Common end of the WeChat and Facebook roads. It stops the indicator first, then tells apart a
// failed request, a complete session and a reply that cannot be used.
void SignInFlows::handleThirdPartyReply(Road road, const std::optional<QByteArray>& data,
                                        const std::optional<HttpUrlResponse>& response,
                                        const std::optional<HttpError>& error) {
  onMain([](SignInFlows& flows) { flows.withHost([](auto& h) { h.stopIndicator(); }); });
  if (error) {
    showFailure(*error);
    return;
  }
  const auto reply = object(data);
  // The id is required here, unlike on the account road. A JSON object lacking one of the three
  // keys gets the general tip below, and a body that is not an object gets the BadReply text.
  if (reply && has(*reply, "id") && has(*reply, "reflash_key") && has(*reply, "token")) {
    onMain([road, reply = *reply](SignInFlows& flows) {
      // The empty name and password overwrite what an earlier account sign-in left in the model.
      flows.commitSession(road, reply, QString(""), QString(""));
    });
    return;
  }
  logRefusal(road == Road::WeChat ? "WeChat sign-in" : "Facebook sign-in", response, data);
  showTip(reply ? platform::Strings::get("LoginViewLanguage8")
                : httpFailureText(HttpFailure::BadReply));
}

void SignInFlows::showFailure(const HttpError& error) { showTip(httpFailureText(error.failure)); }

void SignInFlows::showTip(const QString& text) {
  onMain([text](SignInFlows& flows) { flows.withHost([&text](auto& h) { h.showTips(text); }); });
}

// Runs on the main thread. The whole model is filled and saved before navigation, so the device
// list or the observers of the notification find the new session in place.
void SignInFlows::commitSession(Road road, const QJsonObject& reply, const QString& username,
                                const QString& password) {
  auto& model = UserLoginModel::shareManager();
  model.setUsername(username);
  model.setPassword(password);
  model.setToken(text(reply, "token"));
  model.setReflash_key(text(reply, "reflash_key"));
  model.setUser_id(integer(reply, "id"));
  if (road == Road::WeChat) model.setLoginType(1);
  if (road == Road::Facebook) model.setLoginType(2);
  model.saveToDefaults(road == Road::Account ? LoginKind::Account : LoginKind::ThirdParty);

  // A state other than 0 or 1 stores the session and navigates nowhere. In state 1 the
  // notification is posted before the screen is dismissed.
  if (popUpState_ == 0) {
    withHost([](auto& h) { h.pushDeviceList(); });
  } else if (popUpState_ == 1) {
    platform::NotificationCenter::defaultCenter().post(platform::notifications::userReLoginSuccess);
    withHost([](auto& h) { h.dismissSignIn(); });
  }
}

// Sends the token now held by the model, so a session must have been committed first. The record
// is not stored: its size is logged if CloudListReply accepts the response, and an error just
// stops the indicator without a tip.
void SignInFlows::getUserInformation() {
  MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      CloudAPIBaseURL() + QStringLiteral("/user"), UserLoginModel::shareManager().token(),
      [self = shared_from_this()](const std::optional<QByteArray>& data,
                                  const std::optional<HttpUrlResponse>& response,
                                  const std::optional<HttpError>& error) {
        if (error) {
          self->onMain(
              [](SignInFlows& flows) { flows.withHost([](auto& h) { h.stopIndicator(); }); });
          return;
        }
        if (CloudListReply::is(response))
          DLOG("user record: %d bytes", static_cast<int>(data ? data->size() : 0));
      });
}

}  // namespace account

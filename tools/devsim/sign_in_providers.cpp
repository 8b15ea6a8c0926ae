/*
 * Plays two sign-in services over HTTP and remembers what it issued. On the WeChat side the
 * authorisation page puts a one-time code in the redirect, and the exchange turns it into an
 * access token; on the Facebook side the redirect carries the token itself, which the profile
 * request then looks up. weChatUserFor() and facebookUserFor() check tokens against the same maps.
 * The public calls and the request handlers take one non-recursive mutex, so none of them may call
 * another while holding it.
 */
#include "sign_in_providers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <random>

namespace devsim {
namespace {

// A missing parameter and an empty one look the same to the callers.
std::string param(const HttpRequest& request, const std::string& name) {
  const auto it = request.query.find(name);
  return it == request.query.end() ? std::string() : it->second;
}

std::string json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// The browser is sent back to the app: `redirect` with `values` in the query or the fragment.
HttpResponse redirect(const std::string& target, const QUrlQuery& values, bool inFragment) {
  QUrl url(q(target));
  if (inFragment) {
    // Replaces any fragment the target had. The values are already percent-encoded at this point.
    url.setFragment(values.toString(QUrl::FullyEncoded), QUrl::StrictMode);
  } else {
    // Starts from the target's own query so its parameters survive: "?x=1" with state "s" becomes
    // "?x=1&state=s".
    QUrlQuery query(url);
    for (const auto& [k, v] : values.queryItems(QUrl::FullyDecoded)) query.addQueryItem(k, v);
    url.setQuery(query);
  }
  const std::string location = url.toString(QUrl::FullyEncoded).toStdString();
  HttpResponse response{302, "text/html", "<a href=\"" + location + "\">continue</a>"};
  response.headers["Location"] = location;
  return response;
}

}  // namespace

// The routes capture this object by pointer, so it has to outlive the server's use of them.
void SignInProviders::install(HttpsServer& server) {
  server.route("GET", "/connect/oauth2/authorize",
               [this](const HttpRequest& r) { return weChatAuthorize(r); });
  server.route("GET", "/sns/oauth2/access_token",
               [this](const HttpRequest& r) { return weChatExchange(r); });
  server.route("GET", "/dialog/oauth", [this](const HttpRequest& r) { return facebookDialog(r); });
  server.route("GET", "/me", [this](const HttpRequest& r) { return facebookProfile(r); });
}

void SignInProviders::setWeChatAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  weChatAnswer_ = answer;
}

void SignInProviders::setFacebookAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  facebookAnswer_ = answer;
}

// An empty optional brings back the normal exchange; an empty string still counts as an override.
void SignInProviders::setWeChatExchangeReply(std::optional<std::string> body) {
  std::lock_guard lock(mutex_);
  weChatExchangeReply_ = std::move(body);
}

// Call with the mutex held, as it advances the counter. With salt 1234 the first code is
// "wxcode1234n1"; the "n" keeps salt and counter apart, and the random salt makes a token from an
// earlier run unlikely to match one from this run.
std::string SignInProviders::next(const char* prefix) {
  static const std::string salt = std::to_string(std::random_device{}() % 1000000);
  return prefix + salt + "n" + std::to_string(++counter_);
}

HttpResponse SignInProviders::weChatAuthorize(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string back = param(request, "redirect_uri");
  // Without a known app or a place to go back to there is no redirect, just an error body.
  if (param(request, "appid") != kWeChatAppId || back.empty())
    return HttpResponse::json(R"({"errcode":40013,"errmsg":"invalid appid"})");
  QUrlQuery values;
  // Echoed whatever the answer is, so the app can match the redirect to its own request.
  values.addQueryItem("state", q(param(request, "state")));
  switch (weChatAnswer_) {
    case Answer::Approve: {
      const std::string code = next("wxcode");
      // The code has to be stored before the redirect goes out, since the exchange accepts only
      // codes found in this map.
      weChatCodes_[code] = {"oWxDemo4f2a9c", "WeChat friend"};
      values.addQueryItem("code", q(code));
      break;
    }
    case Answer::Cancel:
      values.addQueryItem("errcode", "-2");
      break;
    case Answer::Fail:
      values.addQueryItem("errcode", "-4");
      values.addQueryItem("errmsg", "authorisation denied");
      break;
  }
  return redirect(back, values, false);
}

HttpResponse SignInProviders::weChatExchange(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  // Comes before the checks and leaves the code unspent, so the same code still works once the
  // override is lifted.
  if (weChatExchangeReply_) return HttpResponse::json(*weChatExchangeReply_);
  if (param(request, "appid") != kWeChatAppId || param(request, "secret") != kWeChatSecret)
    return HttpResponse::json(R"({"errcode":40125,"errmsg":"invalid appsecret"})");
  if (param(request, "grant_type") != "authorization_code")
    return HttpResponse::json(R"({"errcode":40002,"errmsg":"invalid grant_type"})");
  // Reached only with the right app, secret and grant type; a request that fails those checks does
  // not use up the code.
  const auto it = weChatCodes_.find(param(request, "code"));
  if (it == weChatCodes_.end())
    return HttpResponse::json(R"({"errcode":40029,"errmsg":"invalid code"})");
  // Copied because the erase destroys the entry. With the code gone, a second exchange of it gets
  // error 40029.
  const WeChatUser user = it->second;
  weChatCodes_.erase(it);
  const std::string token = next("wxtoken");
  weChatTokens_[token] = user;
  return HttpResponse::json(json({{"access_token", q(token)},
                                  {"expires_in", 7200},
                                  {"refresh_token", q(next("wxrefresh"))},
                                  {"openid", q(user.openid)},
                                  {"scope", "snsapi_userinfo"}}));
}

HttpResponse SignInProviders::facebookDialog(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string back = param(request, "redirect_uri");
  if (param(request, "client_id") != kFacebookAppId || back.empty())
    return HttpResponse::json(R"({"error":{"message":"Invalid app ID"}})", 400);
  QUrlQuery values;
  values.addQueryItem("state", q(param(request, "state")));
  switch (facebookAnswer_) {
    // Returns from inside the switch because success travels in the URL fragment, while the two
    // refusals below leave the switch and go into the query.
    case Answer::Approve: {
      const std::string token = next("EAAfb");
      const FacebookUser user{"104242424242", "Facebook Friend"};
      facebookTokens_[token] = user;
      values.addQueryItem("access_token", q(token));
      values.addQueryItem("user_id", q(user.id));
      return redirect(back, values, true);
    }
    case Answer::Cancel:
      values.addQueryItem("error", "access_denied");
      values.addQueryItem("error_reason", "user_denied");
      break;
    case Answer::Fail:
      values.addQueryItem("error", "server_error");
      values.addQueryItem("error_description", "The login service is not available");
      break;
  }
  return redirect(back, values, false);
}

HttpResponse SignInProviders::facebookProfile(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  // Looked up without erasing, so a token can be used for any number of profile requests.
  const auto it = facebookTokens_.find(param(request, "access_token"));
  if (it == facebookTokens_.end())
    return HttpResponse::json(R"({"error":{"message":"Invalid OAuth access token","code":190}})",
                              400);
  return HttpResponse::json(json({{"id", q(it->second.id)}, {"name", q(it->second.name)}}));
}

std::optional<SignInProviders::WeChatUser> SignInProviders::weChatUserFor(
    const std::string& accessToken, const std::string& openid) const {
  std::lock_guard lock(mutex_);
  const auto it = weChatTokens_.find(accessToken);
  // Both have to match: a token that was issued, but to another openid, is turned down like an
  // unknown one.
  if (it == weChatTokens_.end() || it->second.openid != openid) return std::nullopt;
  return it->second;
}

std::optional<SignInProviders::FacebookUser> SignInProviders::facebookUserFor(
    const std::string& accessToken) const {
  std::lock_guard lock(mutex_);
  const auto it = facebookTokens_.find(accessToken);
  if (it == facebookTokens_.end()) return std::nullopt;
  // Returned as a copy, which stays valid after the lock is released.
  return it->second;
}

}  // namespace devsim

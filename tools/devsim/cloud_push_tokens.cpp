/*
 * Binds each user's VoIP and remote push tokens in memory and records the uploads it accepts. Both
 * routes share bind() and unbind(), with a flag choosing the half of the Binding. The caller comes
 * from the "token" header, and mutex_ guards uploads_ and bindings_, which the readers return as
 * copies.
 */
#include "cloud_push_tokens.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_accounts.h"

namespace devsim {

namespace {

constexpr const char* kVoipRoute = "/v1/api/user/token";
constexpr const char* kRemoteRoute = "/v1/api/user/message/token";

HttpResponse success() { return HttpResponse::json(R"({"message":"success"})"); }

}  // namespace

void CloudPushTokens::install(HttpsServer& cloud) {
  cloud.route("POST", kVoipRoute, [this](const HttpRequest& r) { return bind(r, true); });
  cloud.route("POST", kRemoteRoute, [this](const HttpRequest& r) { return bind(r, false); });
  cloud.route("DELETE", kVoipRoute, [this](const HttpRequest& r) { return unbind(r, true); });
  cloud.route("DELETE", kRemoteRoute, [this](const HttpRequest& r) { return unbind(r, false); });
}

HttpResponse CloudPushTokens::bind(const HttpRequest& request, bool voip) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  // A body that isn't a JSON object parses to an empty one, so it ends in the same "no push_token"
  // answer as a missing field.
  const QJsonValue token =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value("push_token");
  if (!token.isString() || token.toString().isEmpty())
    return HttpResponse::json(R"({"message":"no push_token"})");
  std::lock_guard lock(mutex_);
  // Only uploads that passed both checks are recorded, with the body exactly as received. unbind()
  // records nothing.
  uploads_.push_back(std::string(voip ? "voip:" : "message:") + request.body);
  auto& binding = bindings_[user->username];
  (voip ? binding.voip : binding.remote) = token.toString().toStdString();
  return success();
}

HttpResponse CloudPushTokens::unbind(const HttpRequest& request, bool voip) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  std::lock_guard lock(mutex_);
  // Clears one half only, so deleting the VoIP token leaves the remote one bound.
  auto& binding = bindings_[user->username];
  (voip ? binding.voip : binding.remote).clear();
  return success();
}

std::vector<std::string> CloudPushTokens::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

CloudPushTokens::Binding CloudPushTokens::bindingOf(const std::string& username) const {
  std::lock_guard lock(mutex_);
  auto it = bindings_.find(username);
  return it == bindings_.end() ? Binding{} : it->second;
}

}  // namespace devsim

/*
 * Simulates sign-up and forgotten passwords as two steps, first a code request and then a form
 * that must carry that code. Every route is wrapped by add(), so a page or word set for it answers
 * before the real handler runs. sendCode() appends to codes_, and registerAccount() and
 * resetPassword() check against the newest entry through codeMatches(). mutex_ guards the codes
 * and both switch maps; accounts live in the shared CloudAccounts.
 */
#include "cloud_registration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <random>

#include "cloud_reply.h"
#include "platform/dlog.h"

namespace devsim {
namespace {

constexpr const char* kApi = "/v1/api";

// Malformed JSON gives an empty object, so the handlers see empty fields and answer "param error"
// without a parse check of their own.
QJsonObject body(const HttpRequest& request) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// The remainder runs from 0 to 899999, so the result runs from 100000 to 999999 and has six digits
// with no zero padding. The generator is shared by all callers and isn't thread-safe, hence the
// lock.
std::string sixDigits() {
  static std::mutex m;
  static std::mt19937 rng{std::random_device{}()};
  std::lock_guard lock(m);
  return std::to_string(100000 + rng() % 900000);
}

}  // namespace

CloudRegistration::CloudRegistration(CloudAccounts& accounts) : accounts_(accounts) {}

void CloudRegistration::add(HttpsServer& cloud, const std::string& method, const std::string& path,
                            HttpsServer::Handler handler) {
  // The handler is captured by value because it must outlive this call. The captured this means
  // the registration object must live as long as the server can call its routes.
  cloud.route(method, kApi + path, [this, handler](const HttpRequest& r) {
    if (auto reply = forcedReply(r)) return *reply;
    return handler(r);
  });
}

void CloudRegistration::install(HttpsServer& cloud) {
  add(cloud, "PUT", "/phone/register",
      [this](const HttpRequest& r) { return sendCode(r, "phone", false); });
  add(cloud, "GET", "/email/register",
      [this](const HttpRequest& r) { return sendCode(r, "email", false); });
  add(cloud, "POST", "/phone/register",
      [this](const HttpRequest& r) { return registerAccount(r, "phone"); });
  add(cloud, "POST", "/email/register",
      [this](const HttpRequest& r) { return registerAccount(r, "email"); });
  add(cloud, "PUT", "/phone/retrieve",
      [this](const HttpRequest& r) { return sendCode(r, "phone", true); });
  add(cloud, "PUT", "/user/passwordcode/email",
      [this](const HttpRequest& r) { return sendCode(r, "email", true); });
  add(cloud, "POST", "/phone/retrieve",
      [this](const HttpRequest& r) { return resetPassword(r, "phone"); });
  add(cloud, "PUT", "/user/email/reset/password",
      [this](const HttpRequest& r) { return resetPassword(r, "email"); });
}

std::vector<SentCode> CloudRegistration::sentCodes() const {
  std::lock_guard lock(mutex_);
  return codes_;
}

// Searches from the newest entry back. After 111111 and then 222222 were sent to one account for a
// reset, this gives 222222; register codes for the same account are passed over.
std::optional<std::string> CloudRegistration::lastCode(const std::string& account,
                                                       bool forReset) const {
  std::lock_guard lock(mutex_);
  for (auto it = codes_.rbegin(); it != codes_.rend(); ++it)
    if (it->account == account && it->forReset == forReset) return it->code;
  return std::nullopt;
}

void CloudRegistration::setWord(const std::string& route, std::string word) {
  std::lock_guard lock(mutex_);
  if (word.empty())
    words_.erase(route);
  else
    words_[route] = std::move(word);
}

// A page and a word can be set for the same route at once. They are kept apart, and clearing the
// page brings the word back into effect.
void CloudRegistration::setPage(const std::string& route, std::string html) {
  std::lock_guard lock(mutex_);
  if (html.empty())
    pages_.erase(route);
  else
    pages_[route] = std::move(html);
}

std::optional<HttpResponse> CloudRegistration::forcedReply(const HttpRequest& request) const {
  std::string path = request.path;
  // Switches are keyed without the API prefix, so a request for "PUT /v1/api/phone/register" is
  // looked up as "PUT /phone/register".
  if (path.rfind(kApi, 0) == 0) path.erase(0, std::char_traits<char>::length(kApi));
  const std::string route = request.method + " " + path;
  std::lock_guard lock(mutex_);
  // The page is looked up first and so wins over a word for the same route.
  if (const auto page = pages_.find(route); page != pages_.end())
    return HttpResponse::html(page->second);
  if (const auto word = words_.find(route); word != words_.end()) return messageReply(word->second);
  return std::nullopt;
}

bool CloudRegistration::codeMatches(const std::string& account, const std::string& code,
                                    bool forReset) const {
  // Purpose is part of the lookup, so a register code doesn't pass for a reset. lastCode() takes
  // mutex_ itself, so callers must not hold it.
  const auto sent = lastCode(account, forReset);
  return sent && !code.empty() && *sent == code;
}

HttpResponse CloudRegistration::sendCode(const HttpRequest& request, const char* key,
                                         bool forReset) {
  // The e-mail code for a new account comes by query, every other one in a JSON body.
  const auto query = request.query.find(key);
  const std::string account = request.method == "GET"
                                  ? (query == request.query.end() ? "" : query->second)
                                  : textField(body(request), key);
  if (account.empty()) return messageReply("param error");
  // Registration needs an unused account and a reset an existing one. The refusal word is built
  // from the key, giving "phone exist" or "email exist".
  const bool known = accounts_.find(account).has_value();
  if (!forReset && known) return messageReply(std::string(key) + " exist");
  if (forReset && !known) return messageReply("user not exist");
  SentCode sent{account, sixDigits(), forReset};
  DLOG("devsim cloud: %s code %s to %s", forReset ? "reset" : "register", sent.code.c_str(),
       account.c_str());
  // The code is logged before this point because the move below empties sent.
  std::lock_guard lock(mutex_);
  codes_.push_back(std::move(sent));
  return messageReply("success");
}

HttpResponse CloudRegistration::registerAccount(const HttpRequest& request, const char* key) {
  const QJsonObject form = body(request);
  const std::string account = textField(form, key);
  const std::string password = textField(form, "password");
  // The "apikey" and "appname" fields need only be non-empty text; a number in either reads as
  // empty and is refused.
  if (account.empty() || password.empty() || textField(form, "apikey").empty() ||
      textField(form, "appname").empty())
    return messageReply("param error");
  // The code is checked before the account, so a wrong code for a taken account gives "code error"
  // and not "user exist".
  if (!codeMatches(account, textField(form, "code"), false)) return messageReply("code error");
  if (accounts_.find(account)) return messageReply("user exist");
  CloudAccount created;
  // The phone number or e-mail address doubles as the user name, and the key decides which contact
  // field holds it too.
  created.username = account;
  (std::string(key) == "phone" ? created.phone : created.email) = account;
  created.password = password;
  accounts_.add(std::move(created));
  return messageReply("success");
}

HttpResponse CloudRegistration::resetPassword(const HttpRequest& request, const char* key) {
  const QJsonObject form = body(request);
  const std::string account = textField(form, key);
  const std::string password = textField(form, "password");
  if (account.empty() || password.empty() || textField(form, "appname").empty())
    return messageReply("param error");
  if (!codeMatches(account, textField(form, "code"), true)) return messageReply("code error");
  // setPassword() reports whether the account was there, so no separate lookup is needed after the
  // code check.
  if (!accounts_.setPassword(account, password)) return messageReply("user not exist");
  return messageReply("success");
}

}  // namespace devsim

/*
 * Serves the simulated cloud's account routes from one in-memory list guarded by a single mutex. A
 * password, WeChat or Facebook sign-in ends in a session reply carrying the account's token; later
 * requests send it back in the "token" header, and userForToken() turns it into a copy of the
 * account. Because that is a copy, handlers that change something find the stored entry again
 * under the lock. The mutex is not recursive: methods that take it must not be called while it is
 * held, whereas byThirdParty() relies on its caller holding it.
 */
#include "cloud_accounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>

#include "cloud_reply.h"

namespace devsim {
namespace {

// The length counts hex digits, not bytes, so 32 digits carry 128 bits. The generator is shared by
// all threads and has its own mutex, which lets add() and logout() call this while they hold the
// account mutex.
std::string randomHex(size_t length) {
  static std::mutex m;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(m);
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < length; ++i) out += digits[rng() % 16];
  return out;
}

}  // namespace

// The demo account goes in first and, with id 0, gets 1001. CloudDevices looks it up by name
// without checking the result, so it has to exist from here on. The providers are kept by
// reference and must outlive this object.
CloudAccounts::CloudAccounts(const SignInProviders& providers) : providers_(providers) {
  add({0, kDemoUser, "demo@porchlight.test", "13800000000", kDemoPassword, {}, {}, {}, {}});
}

// The handlers capture this object, so it must live as long as the server can still call them.
void CloudAccounts::install(HttpsServer& cloud) {
  cloud.route("POST", "/v1/api/user/login", [this](const HttpRequest& r) { return login(r); });
  cloud.route("POST", "/v1/api/user/weixin/app/login",
              [this](const HttpRequest& r) { return weChatLogin(r); });
  cloud.route("POST", "/v1/api/user/facebook/app/login",
              [this](const HttpRequest& r) { return facebookLogin(r); });
  cloud.route("GET", "/v1/api/user", [this](const HttpRequest& r) { return user(r); });
  cloud.route("PUT", "/v1/api/user/email", [this](const HttpRequest& r) { return email(r); });
  cloud.route("PUT", "/v1/api/user/password",
              [this](const HttpRequest& r) { return changePassword(r); });
  cloud.route("POST", "/v1/api/user/logout", [this](const HttpRequest& r) { return logout(r); });
}

// Names are not checked for duplicates; the lookups below return the oldest match. The copy handed
// back includes the id, token and refresh key made here, which is how callers learn them.
CloudAccount CloudAccounts::add(CloudAccount account) {
  std::lock_guard lock(mutex_);
  if (account.id == 0) account.id = nextId_++;
  if (account.token.empty()) account.token = randomHex(32);
  if (account.refreshKey.empty()) account.refreshKey = randomHex(24);
  accounts_.push_back(account);
  return account;
}

std::optional<CloudAccount> CloudAccounts::userForToken(const std::string& token) const {
  // An empty token is refused before the search, so a request without one cannot match an entry.
  // The reject switch is atomic and needs no lock.
  if (rejectTokens_ || token.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_)
    if (a.token == token) return a;
  return std::nullopt;
}

std::optional<CloudAccount> CloudAccounts::userNamed(const std::string& username) const {
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_)
    if (a.username == username) return a;
  return std::nullopt;
}

std::optional<CloudAccount> CloudAccounts::byId(int64_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_)
    if (a.id == id) return a;
  return std::nullopt;
}

// Accounts made by a WeChat or Facebook sign-in have no e-mail address or phone number, so without
// the check for an empty name an empty search would match them.
std::optional<CloudAccount> CloudAccounts::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_)
    if (!name.empty() && (a.username == name || a.email == name || a.phone == name)) return a;
  return std::nullopt;
}

bool CloudAccounts::setPassword(const std::string& name, const std::string& password) {
  std::lock_guard lock(mutex_);
  for (auto& a : accounts_) {
    // The same match as in find(), negated: the first account with this user name, e-mail address
    // or phone number is changed and the search stops.
    if (name.empty() || (a.username != name && a.email != name && a.phone != name)) continue;
    a.password = password;
    return true;
  }
  return false;
}

HttpResponse CloudAccounts::invalidToken() { return messageReply("invalid token"); }

// Takes no lock itself: login() and the third-party sign-ins pass a reference into the list and
// keep the mutex until the reply is built.
HttpResponse CloudAccounts::session(const CloudAccount& account) {
  const QJsonObject reply{{"id", static_cast<qint64>(account.id)},
                          {"token", QString::fromStdString(account.token)},
                          {"reflash_key", QString::fromStdString(account.refreshKey)}};
  return HttpResponse::json(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString());
}

HttpResponse CloudAccounts::login(const HttpRequest& request) {
  // A body that is not a JSON object becomes an empty object here instead of an error.
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const std::string name = textField(body, "username");
  const std::string password = textField(body, "password");
  // Both limits are allowed, so 6 and 16 pass; the demo password has 11. An account made by a
  // third-party sign-in has an empty password, and this check keeps it from being opened by one.
  if (password.size() < 6 || password.size() > 16) return messageReply("password length error");
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_) {
    const bool named = !name.empty() && (a.username == name || a.email == name || a.phone == name);
    // A wrong password does not end the search, so a name shared by two accounts opens the one
    // whose password fits. Unknown names and wrong passwords get the same answer.
    if (named && a.password == password) return session(a);
  }
  return messageReply("username or password error");
}

// Finds the account whose given field (WeChat or Facebook id) equals the value, or makes one at
// the first sign-in; the name is used only then. The caller must hold the mutex, which is why this
// does not go through add(). The returned reference is good only until the list grows again.
CloudAccount& CloudAccounts::byThirdParty(std::string CloudAccount::*field,
                                          const std::string& value, const std::string& name) {
  for (auto& a : accounts_)
    if (a.*field == value) return a;
  CloudAccount account;
  account.id = nextId_++;
  account.username = name;
  account.token = randomHex(32);
  account.refreshKey = randomHex(24);
  account.*field = value;
  accounts_.push_back(account);
  return accounts_.back();
}

HttpResponse CloudAccounts::weChatLogin(const HttpRequest& request) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const auto user =
      providers_.weChatUserFor(textField(body, "access_token"), textField(body, "openid"));
  if (!user) return messageReply("weixin login error");
  // Taken after the provider has answered and held until session() has read the entry, since
  // byThirdParty() returns a reference into the list.
  std::lock_guard lock(mutex_);
  return session(byThirdParty(&CloudAccount::wechatOpenId, user->openid, user->nickname));
}

HttpResponse CloudAccounts::facebookLogin(const HttpRequest& request) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const auto user = providers_.facebookUserFor(textField(body, "access_token"));
  if (!user) return messageReply("facebook login error");
  std::lock_guard lock(mutex_);
  return session(byThirdParty(&CloudAccount::facebookId, user->id, user->name));
}

std::vector<CloudAccount> CloudAccounts::named(const std::string& part) const {
  std::vector<CloudAccount> out;
  // An empty part is found in every string, so it would otherwise list all accounts.
  if (part.empty()) return out;
  std::lock_guard lock(mutex_);
  for (const auto& a : accounts_)
    if (a.username.find(part) != std::string::npos) out.push_back(a);
  return out;
}

HttpResponse CloudAccounts::user(const HttpRequest& request) {
  const auto account = userForToken(request.header("token"));
  if (!account) return invalidToken();
  // Read once, so that a switch changed during the request cannot mix two shapes in one reply.
  const UserReply shape = userReply_;
  auto record = [shape](const CloudAccount& a) {
    return QJsonObject{{"id", shape == UserReply::IdAsText ? QJsonValue(QString::number(a.id))
                                                           : QJsonValue(qint64(a.id))},
                       {"username", QString::fromStdString(a.username)},
                       {"realm", QString::fromStdString(a.realName)},
                       {"email", QString::fromStdString(a.email)},
                       {"phone", QString::fromStdString(a.phone)}};
  };
  QJsonArray rows;
  // The extra row comes first and is the oldest account other than the caller's. With the caller
  // as the only account the array still has one row.
  if (shape == UserReply::TwoElements) {
    std::lock_guard lock(mutex_);
    for (const auto& a : accounts_) {
      if (a.id != account->id) {
        rows.append(record(a));
        break;
      }
    }
  }
  if (shape != UserReply::Empty) rows.append(record(*account));
  return HttpResponse::html(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString());
}

HttpResponse CloudAccounts::email(const HttpRequest& request) {
  const auto account = userForToken(request.header("token"));
  if (!account) return invalidToken();
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const std::string address = textField(body, "email");
  if (address.empty()) return messageReply("email error");
  std::lock_guard lock(mutex_);
  // The account found above is a copy, so the address is written to the stored entry with the same
  // id.
  for (auto& a : accounts_)
    if (a.id == account->id) a.email = address;
  return messageReply("success");
}

HttpResponse CloudAccounts::changePassword(const HttpRequest& request) {
  const auto account = userForToken(request.header("token"));
  if (!account) return invalidToken();
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  if (textField(body, "oldpassword") != account->password) return messageReply("oldpassword error");
  // setPassword() takes the mutex itself, so it is not held here.
  setPassword(account->username, textField(body, "password"));
  return messageReply("success");
}

HttpResponse CloudAccounts::logout(const HttpRequest& request) {
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const std::string token = textField(body, "token");
  std::lock_guard lock(mutex_);
  for (auto& a : accounts_) {
    // Logout goes by the body alone: token and user name must belong to the same account. The
    // reject switch is not asked, so it works while other routes refuse tokens.
    if (token.empty() || a.token != token || a.username != textField(body, "username")) continue;
    a.token = randomHex(32);  // the session is over: the old token opens nothing any more
    return messageReply("success");
  }
  return messageReply("token error");
}

}  // namespace devsim

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "https_server.h"
#include "sign_in_providers.h"

namespace devsim {

struct CloudAccount {
  int64_t id = 0;
  std::string username;
  std::string email;
  std::string phone;
  std::string password;
  std::string token;
  std::string refreshKey;
  std::string wechatOpenId;
  std::string facebookId;
  std::string realName = {};  // the full name friend lists show
};

// How "GET /v1/api/user" shapes its array; the odd ones are switches for tests.
enum class UserReply {
  Normal,       // [the caller's record]
  TwoElements,  // [the pal's record, the caller's record]
  Empty,        // []
  IdAsText,     // [the caller's record with "id" as decimal text]
};

// The cloud's accounts: sign-in by account, WeChat or Facebook, the user record, its e-mail and
// password, logout and adding a device. Other cloud routes find the caller with userForToken().
class CloudAccounts {
 public:
  static constexpr const char* kDemoUser = "demo";
  static constexpr const char* kDemoPassword = "porchlight1";

  explicit CloudAccounts(const SignInProviders& providers);

  void install(HttpsServer& cloud);

  // Adds an account; id, token and refresh key are made when not given.
  CloudAccount add(CloudAccount account);
  // The account the "Token" header belongs to; none while tokens are rejected.
  std::optional<CloudAccount> userForToken(const std::string& token) const;
  std::optional<CloudAccount> userNamed(const std::string& username) const;
  std::optional<CloudAccount> byId(int64_t id) const;
  // Every account whose user name contains `part` (none for an empty one), oldest first.
  std::vector<CloudAccount> named(const std::string& part) const;
  // Every token is answered with "invalid token" (a session that ended elsewhere).
  void setRejectTokens(bool reject) { rejectTokens_ = reject; }
  void setUserReply(UserReply reply) { userReply_ = reply; }
  // The account whose user name, e-mail address or phone number is `name`.
  std::optional<CloudAccount> find(const std::string& name) const;
  // Gives the account named `name` a new password; false when there is none.
  bool setPassword(const std::string& name, const std::string& password);

  // The reply of an authenticated route whose token is not accepted.
  static HttpResponse invalidToken();

 private:
  HttpResponse login(const HttpRequest& request);
  HttpResponse weChatLogin(const HttpRequest& request);
  HttpResponse facebookLogin(const HttpRequest& request);
  HttpResponse user(const HttpRequest& request);
  // PUT "/user/email": the caller's new address.
  HttpResponse email(const HttpRequest& request);
  // PUT "/user/password": "oldpassword" must be the caller's password; "password" replaces it.
  HttpResponse changePassword(const HttpRequest& request);
  // POST "/user/logout" (no "Token" header): the body's token ends.
  HttpResponse logout(const HttpRequest& request);
  static HttpResponse session(const CloudAccount& account);
  CloudAccount& byThirdParty(std::string CloudAccount::*field, const std::string& value,
                             const std::string& name);

  const SignInProviders& providers_;
  mutable std::mutex mutex_;
  std::vector<CloudAccount> accounts_;
  int64_t nextId_ = 1001;
  std::atomic<bool> rejectTokens_{false};
  std::atomic<UserReply> userReply_{UserReply::Normal};
};

}  // namespace devsim

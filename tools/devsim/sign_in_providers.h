#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "https_server.h"

namespace devsim {

// WeChat's and Facebook's sign-in services as the app meets them: an authorisation page that
// answers at once by sending the browser back to the app's URL, WeChat's code exchange and
// Facebook's profile request. The cloud asks here whether a token it is shown was issued.
class SignInProviders {
 public:
  // What the authorisation page answers.
  enum class Answer { Approve, Cancel, Fail };

  static constexpr const char* kWeChatAppId = "wxd0c1a2b3c4d5e6f7";
  static constexpr const char* kWeChatSecret = "7c1e0b3f9a52d4e6c8b0f1a3e5d7c9b2";
  static constexpr const char* kFacebookAppId = "1024357987654321";

  struct WeChatUser {
    std::string openid;
    std::string nickname;
  };
  struct FacebookUser {
    std::string id;
    std::string name;
  };

  void install(HttpsServer& server);

  void setWeChatAnswer(Answer answer);
  void setFacebookAnswer(Answer answer);
  // The WeChat code exchange answers with this body instead (malformed replies in tests).
  void setWeChatExchangeReply(std::optional<std::string> body);

  std::optional<WeChatUser> weChatUserFor(const std::string& accessToken,
                                          const std::string& openid) const;
  std::optional<FacebookUser> facebookUserFor(const std::string& accessToken) const;

 private:
  HttpResponse weChatAuthorize(const HttpRequest& request);
  HttpResponse weChatExchange(const HttpRequest& request);
  HttpResponse facebookDialog(const HttpRequest& request);
  HttpResponse facebookProfile(const HttpRequest& request);
  std::string next(const char* prefix);

  mutable std::mutex mutex_;
  Answer weChatAnswer_ = Answer::Approve;
  Answer facebookAnswer_ = Answer::Approve;
  std::optional<std::string> weChatExchangeReply_;
  std::map<std::string, WeChatUser> weChatCodes_;   // code -> user, used once
  std::map<std::string, WeChatUser> weChatTokens_;  // access token -> user
  std::map<std::string, FacebookUser> facebookTokens_;
  uint64_t counter_ = 0;
};

}  // namespace devsim

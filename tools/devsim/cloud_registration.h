#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "https_server.h"

namespace devsim {

// A verification code the cloud "sent" by text message or e-mail.
struct SentCode {
  std::string account;  // the phone number or e-mail address it went to
  std::string code;     // six digits
  bool forReset = false;
};

// The cloud's registration and forgotten-password routes: code requests, new accounts and new
// passwords. Codes are written to the log and kept for tests; a switch per route makes it answer
// with a fixed server word instead ("send error", "Being used", "10001", …).
class CloudRegistration {
 public:
  explicit CloudRegistration(CloudAccounts& accounts);

  void install(HttpsServer& cloud);

  std::vector<SentCode> sentCodes() const;
  // The last code sent to the account for the purpose, if any.
  std::optional<std::string> lastCode(const std::string& account, bool forReset) const;
  // `route` is "METHOD /path" as the client sends it ("PUT /phone/register"); an empty word
  // clears the switch.
  void setWord(const std::string& route, std::string word);
  // The route answers with this "text/html" page (a proxy's error page) until the page is set
  // empty again.
  void setPage(const std::string& route, std::string html);

 private:
  HttpResponse sendCode(const HttpRequest& request, const char* key, bool forReset);
  HttpResponse registerAccount(const HttpRequest& request, const char* key);
  HttpResponse resetPassword(const HttpRequest& request, const char* key);
  std::optional<HttpResponse> forcedReply(const HttpRequest& request) const;
  bool codeMatches(const std::string& account, const std::string& code, bool forReset) const;
  void add(HttpsServer& cloud, const std::string& method, const std::string& path,
           HttpsServer::Handler handler);

  CloudAccounts& accounts_;
  mutable std::mutex mutex_;
  std::vector<SentCode> codes_;
  std::map<std::string, std::string> words_;
  std::map<std::string, std::string> pages_;
};

}  // namespace devsim

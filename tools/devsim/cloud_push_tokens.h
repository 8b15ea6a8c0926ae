#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "https_server.h"

namespace devsim {

class CloudAccounts;

// The cloud's push-token bindings: "POST /user/token" (VoIP) and "/user/message/token"
// (remote) bind the body's "push_token" to the caller, "DELETE" on either unbinds it.
class CloudPushTokens {
 public:
  struct Binding {
    std::string voip;
    std::string remote;
  };

  explicit CloudPushTokens(const CloudAccounts& accounts) : accounts_(accounts) {}
  void install(HttpsServer& cloud);

  // Each upload taken, in order, as "voip:<body>" or "message:<body>".
  std::vector<std::string> uploads() const;
  // The user's bound tokens; empty texts for none.
  Binding bindingOf(const std::string& username) const;

 private:
  HttpResponse bind(const HttpRequest& request, bool voip);
  HttpResponse unbind(const HttpRequest& request, bool voip);

  const CloudAccounts& accounts_;
  mutable std::mutex mutex_;
  std::vector<std::string> uploads_;
  std::map<std::string, Binding> bindings_;  // by user name
};

}  // namespace devsim

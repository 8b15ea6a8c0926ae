#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "https_server.h"

namespace devsim {

class CloudAccounts;
class CloudDevices;

// A JPEG still of the simulated camera's test pattern, as it shows at `timeUs` (microseconds
// since 1970).
std::string testPatternJpeg(uint64_t timeUs);

// Someone presses one of the cloud's doorbells: the cloud makes a call id (a UUID v4) and a
// JPEG still of the doorbell's picture, served under /images/press/<id>.jpg, and sends the VoIP
// push {"uid", "guid", "device": "1", "other": the still's address, "aps": {"name"}} to the
// owner and to every user the doorbell is shared with. The control route
// "POST /devsim/press/{uid}" presses too.
class DoorbellPresses {
 public:
  // Sends a VoIP push's JSON to a user's bound token; false when none is bound.
  using Send = std::function<bool(const std::string& username, const std::string& payloadJson)>;

  DoorbellPresses(const CloudAccounts& accounts, const CloudDevices& devices, Send send)
      : accounts_(accounts), devices_(devices), send_(std::move(send)) {}

  // `base` is the cloud's origin ("https://host:port"), read at each press.
  void install(HttpsServer& cloud, std::function<std::string()> base);

  // The push's JSON, or empty when `uid` is no doorbell of the cloud. Any thread.
  std::string press(const std::string& uid);
  // Switch: every press goes out twice, as a push service that delivers again.
  void setSendTwice(bool twice);
  // Presses so far.
  int presses() const;

 private:
  HttpResponse still(const HttpRequest& request) const;

  const CloudAccounts& accounts_;
  const CloudDevices& devices_;
  Send send_;
  std::function<std::string()> base_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> stills_;  // JPEG by call id
  bool twice_ = false;
  int presses_ = 0;
};

}  // namespace devsim

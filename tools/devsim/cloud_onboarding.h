#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "https_server.h"

namespace devsim {

// The cloud's side of onboarding: when a device was last online (from its join), and adding a
// device to the caller's account.
class CloudOnboarding {
 public:
  // How the add answers: by the device's state, or one fixed reply for tests (Dropped: the
  // connection closes with no reply at all).
  enum class AddReply { ByState, UidExist, OtherWord, NotJson, Dropped };

  CloudOnboarding(CloudAccounts& accounts, CloudDevices& devices);
  void install(HttpsServer& cloud);

  // The device joined a network at `secondsSince1970` (now when absent).
  void deviceJoined(const std::string& uid, std::optional<int64_t> secondsSince1970 = {});
  // Online times are reported this many seconds off the truth (a stale clock).
  void setOnlineSkew(int64_t seconds);
  void setAddReply(AddReply reply);
  // Online checks answered so far, per uid.
  int onlineChecks(const std::string& uid) const;

 private:
  HttpResponse online(const HttpRequest& request);
  HttpResponse addDevice(const HttpRequest& request);

  CloudAccounts& accounts_;
  CloudDevices& devices_;
  mutable std::mutex mutex_;
  std::map<std::string, int64_t> joined_;
  std::map<std::string, int> checks_;
  int64_t skew_ = 0;
  AddReply addReply_ = AddReply::ByState;
};

}  // namespace devsim

#pragma once

#include <QJsonObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "device_directory.h"
#include "https_server.h"

namespace devsim {

// A device as the cloud keeps it for its owner.
struct CloudDevice {
  int64_t id = 0;  // the cloud's record id; made when 0
  int64_t ownerId = 0;
  std::string uid;
  std::string name;
  std::string device = "1";  // the kind, "1" doorbell … "4" camera set up over Bluetooth
  bool push = true;
  bool offlinePush = false;
  std::string wifi = "porchlight-home";
  bool synchro = true;
  int64_t timeZone = 480;
  bool hasPicture = true;           // a picture is served under /images/<uid>.png
  std::string pictureAddress = {};  // when set, listed as the picture's address, whatever it names
  bool brief = false;               // listed with its id, uid and name alone, as a short row
};

// A device another user shares with `userId`.
struct CloudShare {
  std::string uid;
  int64_t userId = 0;
  std::string remarkname;
  std::string per = "See_video,Video_intercom,Replay_theater,Alarm_push";
  bool status = true;
  int64_t id = 0;  // the share's record id; made when 0
};

// How the cloud answers a device access token request; the odd ones are switches for tests.
enum class TokenReply {
  Normal,
  WrongMime,  // the normal body as "text/html"
  NotJson,    // "application/json" that does not parse
  NoToken,    // "message" "success" without "token"
  NoMessage,  // "token" without "message"
  Refused,    // "message" "no permission"
};

// The cloud's devices: both device lists, the device access token (the relay's own token for
// the uid), the door-lock capability, the push switches, names and remark names, time zones,
// deleting and leaving, and the devices' pictures. Every device's uid is in the relay's directory.
class CloudDevices {
 public:
  static constexpr const char* kNeighbourUser = "neighbour";
  static constexpr const char* kNeighbourPassword = "porchlight2";
  // The demo user shares the doorbell with this user.
  static constexpr const char* kFriendUser = "friend";
  static constexpr const char* kFriendPassword = "porchlight3";
  // A second friend the doorbell is shared with.
  static constexpr const char* kPalUser = "pal";
  static constexpr const char* kPalPassword = "porchlight4";
  // The demo user's second doorbell, at 20 %; nobody else shares it.
  static constexpr const char* kSecondDoorbell = "PLBELL00000000000002";
  // The neighbour's doorbell (charging) and lock, shared with the demo user: the doorbell with
  // every permission, the lock without "Video_intercom" and "Replay_theater".
  static constexpr const char* kSharedDoorbell = "PLBELL00000000000003";
  static constexpr const char* kSharedLock = "PLLOCK00000000000002";
  static constexpr const char* kTokenRoute = "/v1/api/user/device/all/{uid}/token";
  static constexpr int64_t kFirstDeviceId = 4294967297;  // beyond 32 bits on purpose

  // A device's picture as PNG bytes, by kind and uid.
  using PicturePainter = std::function<std::string(int kind, const std::string& uid)>;

  // Seeds the demo user's doorbell (`doorbellUid`, already in the directory), lock, camera and
  // second doorbell, the neighbour's camera, doorbell and lock shared with the demo user, and
  // the demo's doorbell shared with the friend and the pal.
  // Without a painter the pictures the lists name are not found.
  CloudDevices(CloudAccounts& accounts, DeviceDirectory& directory, std::string doorbellUid,
               PicturePainter painter = {});

  // `pictureBase` is the cloud's origin ("https://host:port"), read when a list is served.
  void install(HttpsServer& cloud, std::function<std::string()> pictureBase);

  CloudDevice add(CloudDevice device);
  void share(CloudShare share);
  // Ends every share of `uid` with `userId`.
  void unshare(const std::string& uid, int64_t userId);
  // Removes every own device and share of the user.
  void clear(int64_t userId);
  std::vector<CloudDevice> devices() const;
  std::vector<CloudShare> shares() const;
  // `count` brief devices of the user, uids "PLMANY" and 14 digits from 0, names "D<n>", not
  // in the relay's directory (their token requests are answered "device not found").
  void addMany(int64_t ownerId, int count);
  // How the token request for `uid` is answered, and how much later.
  void setTokenReply(const std::string& uid, TokenReply reply);
  void setTokenDelay(const std::string& uid, int ms);
  // Every token and door-lock request is answered this much later.
  void setDeviceRequestDelay(int ms) { deviceRequestDelayMs_ = ms; }
  // How many token and door-lock requests have arrived.
  int deviceRequests() const { return deviceRequests_; }

 private:
  HttpResponse ownList(const HttpRequest& request);
  HttpResponse sharedList(const HttpRequest& request);
  HttpResponse accessToken(const HttpRequest& request);
  HttpResponse tokenReply(const std::string& uid, const QJsonObject& reply) const;
  HttpResponse shareFriends(const HttpRequest& request);
  HttpResponse lockCapability(const HttpRequest& request);
  HttpResponse updateDevice(const HttpRequest& request);
  HttpResponse updateSharePush(const HttpRequest& request);
  HttpResponse updateTimeZone(const HttpRequest& request);
  HttpResponse updateRemarkName(const HttpRequest& request);
  HttpResponse deleteDevice(const HttpRequest& request);
  HttpResponse leaveShare(const HttpRequest& request);
  HttpResponse picture(const HttpRequest& request) const;
  const CloudDevice* find(const std::string& uid) const;

  using DevicePick = std::function<bool(const CloudDevice&, const QJsonObject& body)>;
  using DeviceChange = std::function<void(CloudDevice&, const QJsonObject& body)>;
  using ShareChange = std::function<void(CloudShare&, const QJsonObject& body)>;
  // The request's user's own device `picks` chooses, or the user's share of the path's uid, gets
  // `change` from the request's body: "success", or "device/share not found".
  HttpResponse changeOwnDevice(const HttpRequest& request, const DevicePick& picks,
                               const DeviceChange& change);
  HttpResponse changeShare(const HttpRequest& request, const ShareChange& change);

  CloudAccounts& accounts_;
  DeviceDirectory& directory_;
  std::function<std::string()> pictureBase_;
  PicturePainter painter_;
  mutable std::mutex mutex_;
  std::vector<CloudDevice> devices_;
  std::vector<CloudShare> shares_;
  int64_t nextId_ = kFirstDeviceId;
  int64_t nextShareId_ = 501;
  std::map<std::string, TokenReply> tokenReplies_;
  std::map<std::string, int> tokenDelays_;
  std::atomic<int> deviceRequestDelayMs_{0};
  std::atomic<int> deviceRequests_{0};
};

}  // namespace devsim

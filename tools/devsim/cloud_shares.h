#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_friends.h"
#include "device_directory.h"
#include "https_server.h"

namespace devsim {

// A share group: an owner's device shared with chosen friends, under permission words and a
// daily window (minutes since midnight). The cloud knows a group by its owner and name.
struct ShareGroup {
  int64_t ownerId = 0;
  std::string name;
  std::string duid;
  std::vector<int64_t> members;
  std::vector<std::string> per;
  int64_t starttime = 0;
  int64_t endtime = 0;
};

// How the share lists give a member's "suid"; the odd forms are switches for tests.
enum class SuidForm {
  Mixed,  // a number for ids beyond 32 bits, decimal text for the others
  Number,
  Text,
};

// How a share list route shapes its "text/html" body; the odd ones are switches for tests.
enum class ShareListShape {
  Normal,
  Nulls,      // "realm", "friendname" and "per" null
  ExtraKeys,  // "id" and "remark" beside the row's own keys
  Broken,     // not JSON
  NotArray,   // an object
  WrongMime,  // the normal body as "application/json"
};

// The cloud's share groups, beside the devices' shares (each member of a group gets the
// device's CloudShare row, so the friend's lists see it): the group list, a group's and a
// device's rows, create, change, rename and delete, the list of all shares and the live-view
// hand-over, which pushes type 100 to the friend. Paths name groups by their (escaped) names.
class CloudShares {
 public:
  static constexpr const char* kGroupListRoute = "/v1/api/device/app/group/share";
  static constexpr const char* kGroupRowsRoute = "/v1/api/device/share/group";
  static constexpr const char* kAllSharesRoute = "/v1/api/device/app/share";
  static constexpr const char* kCreateRoute = "/v1/api/device/app/share";
  static constexpr const char* kChangeRoute = "/v1/api/device/share/group/{name}";
  static constexpr const char* kRenameRoute = "/v1/api/device/share/app/{name}";
  static constexpr const char* kDeleteRoute = "/v1/api/device/delete/group/share/{name}";
  static constexpr const char* kTransferRoute = "/v1/api/device/app/transfer";
  static constexpr int kMaxMembers = 10;
  static constexpr int kMaxSharers = 10;
  static constexpr int kTransferPushType = 100;
  // The seeded friends of the demo user; Chen's id lies beyond 32 bits.
  static constexpr const char* kAnna = "anna";
  static constexpr const char* kBen = "ben";
  static constexpr const char* kChen = "chen";
  static constexpr int64_t kChenId = 4294967301;  // 2^32 + 5

  // Sends a push (a JSON object's text) to a user's bound remote token; false when none.
  using Notify = std::function<bool(const std::string& username, const std::string& payload)>;

  CloudShares(CloudAccounts& accounts, CloudDevices& devices, CloudFriends& friends,
              DeviceDirectory& directory, std::string doorbellUid, Notify notify);
  void install(HttpsServer& cloud);
  // Adds Anna, Ben and Chen as the demo user's friends and the group "Anna" (Anna) on the demo
  // user's doorbell. The demo world has them; tests of other areas start without.
  void seed();

  std::vector<ShareGroup> groups() const;
  // Stores a group as the create route would, without its checks; its members get the device.
  void add(ShareGroup group);
  void clear();
  void setSuidForm(SuidForm form) { suidForm_ = form; }
  void setListShape(const std::string& route, ShareListShape shape);

 private:
  HttpResponse groupList(const HttpRequest& request);
  HttpResponse groupRows(const HttpRequest& request);
  HttpResponse allShares(const HttpRequest& request);
  HttpResponse create(const HttpRequest& request);
  HttpResponse change(const HttpRequest& request);
  HttpResponse rename(const HttpRequest& request);
  HttpResponse remove(const HttpRequest& request);
  HttpResponse transfer(const HttpRequest& request);

  // The saved group a create or change body describes, or the cloud's word against it.
  std::string readBody(const HttpRequest& request, int64_t owner, ShareGroup& out) const;
  std::string checkSharers(const ShareGroup& group, const std::string& replacing) const;
  void grant(const ShareGroup& group);
  void revoke(const ShareGroup& group);
  bool owns(int64_t owner, const std::string& uid) const;
  bool befriended(int64_t a, int64_t b) const;
  std::string rows(const std::string& route, const std::vector<ShareGroup>& groups,
                   bool oneRowPerGroup) const;
  HttpResponse shaped(const std::string& route, const std::string& body) const;

  CloudAccounts& accounts_;
  CloudDevices& devices_;
  CloudFriends& friends_;
  DeviceDirectory& directory_;
  std::string doorbellUid_;
  Notify notify_;
  mutable std::mutex mutex_;
  std::vector<ShareGroup> groups_;
  std::map<std::string, ShareListShape> shapes_;
  std::atomic<SuidForm> suidForm_{SuidForm::Mixed};
};

}  // namespace devsim

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "https_server.h"

namespace devsim {

// How the cloud serves a record's snapshot (a slow one: the cloud's delay on kSnapshotRoute).
enum class SnapshotServe { Picture, Failing, ZeroSize, Corrupt };

// One event record the cloud keeps for a user.
struct CloudEvent {
  int64_t ownerId = 0;
  std::string id;    // made when empty
  std::string time;  // "yyyy-MM-ddTHH:mm:ss.SSSZ" as the cloud sends it
  std::string uid;
  int type = 0;
  std::string img;  // Base64, as sent; made from a snapshot URL when empty and snapshot set
  std::string info;
  bool videoStatus = false;
  uint64_t starttime = 0;  // microseconds, the device's own terms
  uint64_t endtime = 0;
  bool snapshot = false;  // img points at a JPEG served under /snapshots/
  SnapshotServe serve = SnapshotServe::Picture;
};

// The cloud's event records: pages of the user's events, newest first, as "text/html"; the
// snapshots they name as JPEG. Records are kept in the order they should be paged; tests add
// events between pages to shift them.
class CloudEvents {
 public:
  static constexpr const char* kRoute = "/v1/api/user/deviceses/event_record";
  static constexpr const char* kSnapshotRoute = "/snapshots/{name}";
  // A JPEG by uid and record id.
  using SnapshotPainter = std::function<std::string(const std::string& uid, const std::string& id)>;

  explicit CloudEvents(CloudAccounts& accounts, SnapshotPainter painter = {});

  // `base` is the cloud's origin ("https://host:port"), read when a page is served.
  void install(HttpsServer& cloud, std::function<std::string()> base);

  // Newest first: added at the front unless `atEnd`.
  CloudEvent add(CloudEvent event, bool atEnd = false);
  void clear(int64_t userId);
  std::vector<CloudEvent> events(int64_t userId) const;
  // The pages asked for so far, in order.
  std::vector<int> pagesAsked() const;

  // The demo user's events: each kind, lock records, two devices in one second, an unknown
  // device, one across UTC midnight and two in Berlin's repeated autumn hour.
  void seedDemo(int64_t userId, const std::string& doorbellUid);

  static std::string base64(const std::string& text);
  // A door-lock record as it travels: Base64 of {"event_type","content","user_id"}.
  static std::string lockRecord(const std::string& eventType, const std::string& content,
                                int64_t userId);

 private:
  HttpResponse page(const HttpRequest& request);
  HttpResponse snapshot(const HttpRequest& request) const;

  CloudAccounts& accounts_;
  SnapshotPainter painter_;
  std::function<std::string()> base_;
  mutable std::mutex mutex_;
  std::vector<CloudEvent> events_;
  std::vector<int> pagesAsked_;
  struct Snapshot {
    std::string jpeg;
    SnapshotServe serve;
  };
  std::map<std::string, Snapshot> snapshots_;  // by "<uid>_<id>"
  int64_t nextId_ = 9001;
};

}  // namespace devsim

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "account/http_failure.h"
#include "device_list_requests.h"
#include "device_model.h"
#include "device_request_queue.h"

namespace devices {

// The refresh road of the device list: fetches the own and the shared devices, builds the new
// list from both, and swaps it in on the main thread together with the registry. One refresh
// runs at a time; a refresh asked for meanwhile runs once the current one ends. A complete list is
// kept on disk; a part of the list (own or shared devices) that could not be fetched, and that
// this sign-in has no rows of yet, is shown from the kept one. Main thread only.
class DeviceListRefresh : public std::enable_shared_from_this<DeviceListRefresh> {
 public:
  // Runs on the main queue when a refresh ends, successful or not, with the list to show.
  using Finished = std::function<void(const std::vector<DeviceModelPtr>& dataSource)>;

  static std::shared_ptr<DeviceListRefresh> create(Finished finished);

  // Runs on the main queue once an own-device reply that was a list is in the registry.
  void setOwnListArrived(std::function<void()> arrived) { ownListArrived_ = std::move(arrived); }

  void getDeviceList();
  // A new sign-in: the previous user's rows and registry entries go.
  void reset();

  const std::vector<DeviceModelPtr>& dataSource() const { return dataSource_; }
  // Why the last refresh could not bring the whole list; nothing after a complete one.
  std::optional<account::HttpFailure> failure() const { return failure_; }
  // When the cloud gave the oldest of the rows shown (UTC), which may be a kept list of an
  // earlier run; nothing while one part has no rows from the cloud or the kept list.
  QDateTime listTime() const;
  bool isRefreshing() const { return running_; }
  DeviceListRequests& requests() { return requests_; }
  // Each device's token and lock requests, a few at a time.
  DeviceRequestQueue& deviceRequests() { return deviceRequests_; }

 private:
  explicit DeviceListRefresh(Finished finished) : finished_(std::move(finished)) {}

  // One list reply, read off the main thread.
  struct ListReply {
    std::optional<std::vector<DeviceModelPtr>> models;
    QByteArray body;  // the list as it came, kept on disk once both lists came
    std::optional<account::HttpFailure> failure;
    bool invalidToken = false;
  };

  // Own or shared devices as shown.
  struct Part {
    std::vector<DeviceModelPtr> rows;
    QByteArray body;  // the list as the cloud sent it, kept on disk once both lists came
    QDateTime time;   // when the cloud gave the rows (UTC); invalid while there are none
  };

  struct Reader;
  void ownListArrived(ListReply own);
  void getBeShareDeviceList();
  void sharedListArrived(ListReply shared);
  // The parts named, which have no rows from the cloud since the sign-in, from the kept list.
  void showKeptParts(bool own, bool shared);
  void finish();

  Finished finished_;
  std::function<void()> ownListArrived_;
  DeviceListRequests requests_;
  DeviceRequestQueue deviceRequests_;
  Part own_;
  Part shared_;
  std::vector<DeviceModelPtr> dataSource_;
  std::optional<Part> newOwn_;  // the own list of the refresh under way, once it arrived
  std::optional<account::HttpFailure> failure_;
  bool running_ = false;
  bool again_ = false;
  uint64_t generation_ = 0;  // a reset makes replies of an earlier refresh stale
};

}  // namespace devices

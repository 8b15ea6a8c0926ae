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

namespace devices {

// The refresh road of the device list: fetches the own and the shared devices, builds the new
// list from both, and swaps it in on the main thread together with the registry. One refresh
// runs at a time; a refresh asked for meanwhile runs once the current one ends. A complete list is
// kept on disk; when the cloud fails before any list arrived, the kept one is shown instead.
// Main thread only.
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
  // When the cloud last gave the rows shown (UTC), which may be a kept list of an earlier run.
  const QDateTime& listTime() const { return listTime_; }
  bool isRefreshing() const { return running_; }
  DeviceListRequests& requests() { return requests_; }

 private:
  explicit DeviceListRefresh(Finished finished) : finished_(std::move(finished)) {}

  // One list reply, read off the main thread.
  struct ListReply {
    std::optional<std::vector<DeviceModelPtr>> models;
    QByteArray body;  // the list as it came, kept on disk once both lists came
    std::optional<account::HttpFailure> failure;
    bool invalidToken = false;
  };

  struct Reader;
  void ownListArrived(ListReply own);
  void getBeShareDeviceList();
  void sharedListArrived(ListReply shared);
  // Without any list from the cloud since the sign-in, the one kept on disk stands in.
  void showKeptList();
  void finish();

  Finished finished_;
  std::function<void()> ownListArrived_;
  DeviceListRequests requests_;
  std::vector<DeviceModelPtr> own_;
  std::vector<DeviceModelPtr> shared_;
  std::vector<DeviceModelPtr> dataSource_;
  std::optional<std::vector<DeviceModelPtr>> newOwn_;
  QByteArray ownBody_;
  QByteArray sharedBody_;
  std::optional<account::HttpFailure> failure_;
  QDateTime listTime_;
  bool listArrived_ = false;  // since the sign-in
  bool running_ = false;
  bool again_ = false;
  uint64_t generation_ = 0;  // a reset makes replies of an earlier refresh stale
};

}  // namespace devices

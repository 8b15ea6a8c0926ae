#pragma once

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "device_list_requests.h"
#include "device_model.h"

namespace devices {

// The refresh road of the device list: fetches the own and the shared devices, builds the new
// list from both, and swaps it in on the main thread together with the registry. One refresh
// runs at a time; a refresh asked for meanwhile runs once the current one ends. Main thread only.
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
  bool isRefreshing() const { return running_; }
  DeviceListRequests& requests() { return requests_; }

 private:
  explicit DeviceListRefresh(Finished finished) : finished_(std::move(finished)) {}

  void ownListArrived(std::optional<std::vector<DeviceModelPtr>> own, bool invalidToken);
  void getBeShareDeviceList();
  void sharedListArrived(std::optional<std::vector<DeviceModelPtr>> shared);
  void finish();

  Finished finished_;
  std::function<void()> ownListArrived_;
  DeviceListRequests requests_;
  std::vector<DeviceModelPtr> own_;
  std::vector<DeviceModelPtr> shared_;
  std::vector<DeviceModelPtr> dataSource_;
  std::optional<std::vector<DeviceModelPtr>> newOwn_;
  bool running_ = false;
  bool again_ = false;
  uint64_t generation_ = 0;  // a reset makes replies of an earlier refresh stale
};

}  // namespace devices

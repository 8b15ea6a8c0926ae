#include "device_list_refresh.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "cloud_device_rows.h"
#include "device_list_view_model.h"
#include "global_device_models_manager.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace devices {
namespace {

bool isList(const std::optional<QByteArray>& data,
            const std::optional<account::HttpUrlResponse>& response) {
  return data && account::CloudListReply::is(response);
}

}  // namespace

std::shared_ptr<DeviceListRefresh> DeviceListRefresh::create(Finished finished) {
  return std::shared_ptr<DeviceListRefresh>(new DeviceListRefresh(std::move(finished)));
}

void DeviceListRefresh::reset() {
  ++generation_;
  running_ = again_ = false;
  newOwn_.reset();
  own_.clear();
  shared_.clear();
  dataSource_.clear();
  GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
}

void DeviceListRefresh::getDeviceList() {
  if (running_) {
    again_ = true;
    return;
  }
  const auto token = userToken();
  if (!token) {
    // Nothing to fetch: the refresh ends at once instead of spinning.
    platform::MainQueue::async([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->finished_(self->dataSource_);
    });
    return;
  }
  running_ = true;
  newOwn_.reset();
  const uint64_t generation = generation_;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/device", token,
      [weak = weak_from_this(), generation](const std::optional<QByteArray>& data,
                                            const std::optional<account::HttpUrlResponse>& response,
                                            const std::optional<account::HttpError>& error) {
        if (error) DLOG("device list error %s", qPrintable(error->text));
        // Parsing happens here, off the main thread; the records stay untouched until main.
        std::optional<std::vector<DeviceModelPtr>> own;
        if (isList(data, response)) own = ownDevicesFromList(*data);
        const bool invalidToken =
            account::CloudStatusReply::is(response) &&
            account::CloudStatusReply::message(data) == QLatin1String("invalid token");
        platform::MainQueue::async(
            [weak, generation, own = std::move(own), invalidToken]() mutable {
              auto self = weak.lock();
              if (self && self->generation_ == generation)
                self->ownListArrived(std::move(own), invalidToken);
            });
      });
}

void DeviceListRefresh::ownListArrived(std::optional<std::vector<DeviceModelPtr>> own,
                                       bool invalidToken) {
  if (invalidToken) {
    finish();
    return;
  }
  newOwn_ = std::move(own);
  getBeShareDeviceList();
}

void DeviceListRefresh::getBeShareDeviceList() {
  const auto token = userToken();
  if (!token) {
    sharedListArrived(std::nullopt);
    return;
  }
  const uint64_t generation = generation_;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/device/share/app", token,
      [weak = weak_from_this(), generation](const std::optional<QByteArray>& data,
                                            const std::optional<account::HttpUrlResponse>& response,
                                            const std::optional<account::HttpError>& error) {
        if (error) DLOG("shared device list error %s", qPrintable(error->text));
        std::optional<std::vector<DeviceModelPtr>> shared;
        if (isList(data, response)) shared = sharedDevicesFromList(*data);
        platform::MainQueue::async([weak, generation, shared = std::move(shared)]() mutable {
          auto self = weak.lock();
          if (self && self->generation_ == generation) self->sharedListArrived(std::move(shared));
        });
      });
}

void DeviceListRefresh::sharedListArrived(std::optional<std::vector<DeviceModelPtr>> shared) {
  // A list that did not arrive keeps its previous rows: nothing is lost or shown twice.
  std::vector<DeviceModelPtr> fresh;
  const bool ownWasList = newOwn_.has_value();
  if (newOwn_) {
    own_ = std::move(*newOwn_);
    fresh.insert(fresh.end(), own_.begin(), own_.end());
    newOwn_.reset();
  }
  if (shared) {
    shared_ = std::move(*shared);
    fresh.insert(fresh.end(), shared_.begin(), shared_.end());
  }
  dataSource_ = own_;
  dataSource_.insert(dataSource_.end(), shared_.begin(), shared_.end());
  auto& registry = GlobalDeviceModelsManager::shareManager();
  registry.deleteAllDeviceModel();
  for (const auto& model : dataSource_) registry.addDeviceModel(model);
  for (const auto& model : fresh) {
    DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(model);
    if (!model->isShare) requests_.getDeviceStateWithModel(model);
  }
  if (ownWasList && ownListArrived_) ownListArrived_();
  finish();
}

void DeviceListRefresh::finish() {
  running_ = false;
  finished_(dataSource_);
  if (again_) {
    again_ = false;
    getDeviceList();
  }
}

}  // namespace devices

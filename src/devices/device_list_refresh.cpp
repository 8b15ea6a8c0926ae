/*
 * Runs a refresh as a chain: the own list is requested first, then the shared one, and both are
 * merged into the rows shown and the registry before the per-device requests are queued. Replies
 * are parsed where they arrive and then passed to the main queue, where all members are changed. A
 * generation number, raised by a reset, lets a late reply be recognised and dropped. Once a
 * request has started, each path that is not dropped ends in finish(), which also starts a refresh
 * asked for meanwhile.
 */
#include "device_list_refresh.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <unordered_set>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "cloud_device_rows.h"
#include "device_list_cache.h"
#include "device_list_view_model.h"
#include "global_device_models_manager.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace devices {
namespace {

using Parse = std::optional<std::vector<DeviceModelPtr>> (*)(const QByteArray&);

bool isList(const std::optional<QByteArray>& data,
            const std::optional<account::HttpUrlResponse>& response) {
  return data && account::CloudListReply::is(response);
}

// The cloud is out of reach: a second request would fail the same way, only later.
bool unreachable(account::HttpFailure failure) {
  // These two mean that an answer did come, so the shared list is still worth asking for.
  return failure != account::HttpFailure::BadReply && failure != account::HttpFailure::TooLarge;
}

}  // namespace

// Sorts a reply into exactly one of three outcomes: records with their raw body, an invalid token,
// or a failure.
struct DeviceListRefresh::Reader {
  static ListReply read(const std::optional<QByteArray>& data,
                        const std::optional<account::HttpUrlResponse>& response,
                        const std::optional<account::HttpError>& error, Parse parse) {
    ListReply reply;
    if (error) {
      reply.failure = error->failure;
      return reply;
    }
    // The parser can still return nothing, for a body that is not a JSON array; that case falls
    // through to the checks below.
    if (isList(data, response)) reply.models = parse(*data);
    if (reply.models) {
      reply.body = *data;
      return reply;
    }
    reply.invalidToken = account::CloudStatusReply::is(response) &&
                         account::CloudStatusReply::message(data) == QLatin1String("invalid token");
    // An invalid token carries no failure, so failure() stays empty for it.
    if (!reply.invalidToken) reply.failure = account::HttpFailure::BadReply;
    return reply;
  }
};

// The object must be owned by a shared_ptr for weak_from_this() to work, and make_shared cannot
// reach the private constructor.
std::shared_ptr<DeviceListRefresh> DeviceListRefresh::create(Finished finished) {
  return std::shared_ptr<DeviceListRefresh>(new DeviceListRefresh(std::move(finished)));
}

void DeviceListRefresh::reset() {
  // Replies under way no longer match and never reach finish(), which is why running_ has to be
  // cleared here as well. finished_ is not called by a reset.
  ++generation_;
  running_ = again_ = false;
  newOwn_.reset();
  own_ = {};
  shared_ = {};
  dataSource_.clear();
  failure_.reset();
  deviceRequests_.retain([](const DeviceModelPtr&) { return false; });
  GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
}

void DeviceListRefresh::getDeviceList() {
  if (running_) {
    // However many calls come during a refresh, they lead to one more: three calls still set one
    // flag.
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
  // An own list left from an earlier refresh must not be merged into this one.
  newOwn_.reset();
  failure_.reset();
  const uint64_t generation = generation_;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/user/device", token,
      [weak = weak_from_this(), generation](const std::optional<QByteArray>& data,
                                            const std::optional<account::HttpUrlResponse>& response,
                                            const std::optional<account::HttpError>& error) {
        if (error) DLOG("device list error %s", qPrintable(error->text));
        // Parsing happens here, off the main thread; the records stay untouched until main.
        ListReply own = Reader::read(data, response, error, ownDevicesFromList);
        // Only the weak pointer travels through the reply's thread; it is locked on the main
        // queue, so the object cannot lose its last reference elsewhere.
        platform::MainQueue::async([weak, generation, own = std::move(own)]() mutable {
          auto self = weak.lock();
          if (self && self->generation_ == generation) self->ownListArrived(std::move(own));
        });
      });
}

// On an invalid token the refresh ends without touching the rows shown. Otherwise the own list is
// only set aside in newOwn_ until the shared request has ended, so the list changes once per
// refresh.
void DeviceListRefresh::ownListArrived(ListReply own) {
  if (own.invalidToken) {
    finish();
    return;
  }
  failure_ = own.failure;
  if (own.models)
    newOwn_ = Part{std::move(*own.models), std::move(own.body), QDateTime::currentDateTimeUtc()};
  if (failure_ && unreachable(*failure_)) {
    // An empty reply has neither records nor a failure: the merge runs as usual and failure_ keeps
    // the reason from the own list.
    sharedListArrived({});
    return;
  }
  getBeShareDeviceList();
}

void DeviceListRefresh::getBeShareDeviceList() {
  // The token is read again, since it may have gone while the own list was being fetched.
  const auto token = userToken();
  if (!token) {
    sharedListArrived({});
    return;
  }
  const uint64_t generation = generation_;
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      account::CloudAPIBaseURL() + "/device/share/app", token,
      [weak = weak_from_this(), generation](const std::optional<QByteArray>& data,
                                            const std::optional<account::HttpUrlResponse>& response,
                                            const std::optional<account::HttpError>& error) {
        if (error) DLOG("shared device list error %s", qPrintable(error->text));
        ListReply shared = Reader::read(data, response, error, sharedDevicesFromList);
        // An "invalid token" here ends the session as well; the list shows no error for it.
        if (shared.invalidToken) shared.failure.reset();
        platform::MainQueue::async([weak, generation, shared = std::move(shared)]() mutable {
          auto self = weak.lock();
          if (self && self->generation_ == generation) self->sharedListArrived(std::move(shared));
        });
      });
}

void DeviceListRefresh::sharedListArrived(ListReply shared) {
  // The first failure wins; one of the shared list counts only if the own list had none.
  if (!failure_) failure_ = shared.failure;
  // Only a part that arrived whole replaces its rows; one that did not keeps the rows it had,
  // so nothing is lost or shown twice.
  std::vector<DeviceModelPtr> fresh;
  // Noted before newOwn_ is emptied below, because the save and the callback at the end still
  // depend on it.
  const bool ownWasList = newOwn_.has_value();
  const bool sharedWasList = shared.models.has_value();
  if (newOwn_) {
    own_ = std::move(*newOwn_);
    fresh.insert(fresh.end(), own_.rows.begin(), own_.rows.end());
    newOwn_.reset();
  }
  if (shared.models) {
    shared_ = {std::move(*shared.models), std::move(shared.body), QDateTime::currentDateTimeUtc()};
    fresh.insert(fresh.end(), shared_.rows.begin(), shared_.rows.end());
  }
  if (!failure_ && ownWasList && sharedWasList) {
    // Both bodies come from this same refresh here. Rows taken from the kept list have an empty
    // body, which would not make valid JSON in the file.
    DeviceListCache::save(account::UserLoginModel::shareManager().user_id(), own_.body,
                          shared_.body);
  } else if (failure_) {
    // The time, not the number of rows, decides: an empty list from the cloud has a valid time and
    // is not replaced by kept rows.
    showKeptParts(!own_.time.isValid(), !shared_.time.isValid());
  }
  dataSource_ = own_.rows;
  dataSource_.insert(dataSource_.end(), shared_.rows.begin(), shared_.rows.end());
  GlobalDeviceModelsManager::shareManager().replaceAllDeviceModels(dataSource_);
  // What the list no longer shows is not asked for.
  if (deviceRequests_.waiting() > 0) {
    // Records are compared by address, not by uid. A part that arrived anew has new records, so
    // waiting requests for the ones it replaced are dropped, while those of an unchanged part
    // stay.
    std::unordered_set<const DeviceModel*> listed;
    for (const auto& model : dataSource_) listed.insert(model.get());
    deviceRequests_.retain([&](const DeviceModelPtr& model) { return listed.count(model.get()); });
  }
  // Only rows that came in this refresh are queued; rows from the kept list or an earlier refresh
  // are not asked about again. A shared device gets the token job alone, an own device the state
  // job too.
  deviceRequests_.add(fresh, [weak = weak_from_this()](const DeviceModelPtr& model) {
    std::vector<DeviceRequestQueue::Job> jobs{[model](std::function<void()> done) {
      DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(
          model, [done = std::move(done)](const QString&) { done(); });
    }};
    if (!model->isShare) {
      jobs.push_back([weak, model](std::function<void()> done) {
        auto self = weak.lock();
        // The job reports its end even when the refresh object is gone.
        if (!self) return done();
        self->requests_.getDeviceStateWithModel(model, {}, std::move(done), false);
      });
    }
    return jobs;
  });
  // Called after the registry was replaced, so the callback finds the new records there. Kept rows
  // do not trigger it.
  if (ownWasList && ownListArrived_) ownListArrived_();
  finish();
}

void DeviceListRefresh::showKeptParts(bool own, bool shared) {
  if (!own && !shared) return;
  auto kept = DeviceListCache::load(account::UserLoginModel::shareManager().user_id());
  // Without a usable kept list the times stay invalid, so the next failed refresh tries the file
  // again.
  if (!kept) return;
  if (own) own_ = {std::move(kept->own), {}, kept->savedAt};
  if (shared) shared_ = {std::move(kept->shared), {}, kept->savedAt};
}

// With own rows of 10:05 and shared rows of 09:40 this gives 09:40.
QDateTime DeviceListRefresh::listTime() const {
  if (!own_.time.isValid() || !shared_.time.isValid()) return {};
  return std::min(own_.time, shared_.time);
}

void DeviceListRefresh::finish() {
  // Cleared before the callback, so that it sees no refresh running and may itself ask for a new
  // one.
  running_ = false;
  finished_(dataSource_);
  if (again_) {
    // Must be cleared before the call; left set, it would make every refresh start another.
    again_ = false;
    getDeviceList();
  }
}

}  // namespace devices

#include "device_list_requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>

#include "account/cloud_reply.h"
#include "account/my_http_manneger.h"
#include "account/path_segment.h"
#include "device_list_view_model.h"
#include "json_values.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/user_defaults.h"

namespace devices {

// Per switch, the number of the latest write sent and of the latest one the cloud stored; per
// cloud record (its URL), the writes not yet answered, the front one in flight. A record takes one
// write at a time: two in flight could be stored in the other order, and the switches of one record
// each send the other's stored value.
struct DeviceListRequests::Writes {
  struct Switch {
    uint64_t sent = 0;
    uint64_t stored = 0;
  };
  std::map<QString, Switch> bySwitch;
  std::map<QString, std::deque<std::function<void()>>> byRecord;

  void enqueue(const QString& url, std::function<void()> send) {
    auto& queue = byRecord[url];
    queue.push_back(std::move(send));
    if (queue.size() == 1) queue.front()();
  }
  void answered(const QString& url) {
    auto& queue = byRecord[url];
    queue.pop_front();
    if (queue.empty()) {
      byRecord.erase(url);
    } else {
      queue.front()();
    }
  }
};

DeviceListRequests::DeviceListRequests() : writes_(std::make_shared<Writes>()) {}

void DeviceListRequests::getDeviceStateWithModel(const DeviceModelPtr& model,
                                                 std::function<void()> changed,
                                                 std::function<void()> ended, bool noteNoLock) {
  const QString key = lockStateKey(model->uuid);
  const auto end = [ended] {
    if (ended) ended();
  };
  if (platform::UserDefaults::standard().string(key) == "isLock") {
    model->isLock = true;
    end();
    return;
  }
  const auto token = userToken();
  if (!token) {
    end();
    return;
  }
  const QString url = account::MyHttpManneger::urlWithQuery(
      account::CloudAPIBaseURL() + "/app/door/lock", {{"uid", model->uuid}});
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      url, token,
      [model, key, changed = std::move(changed), end, noteNoLock](
          const std::optional<QByteArray>& data,
          const std::optional<account::HttpUrlResponse>& response,
          const std::optional<account::HttpError>& error) {
        platform::MainQueue::async([model, key, changed, end, noteNoLock, data, response, error] {
          end();
          if (error) {
            DLOG("lock state error %s", qPrintable(error->text));
            return;
          }
          const auto isLock = lockStateOf(data, response);
          if (!isLock) return;
          model->isLock = *isLock;
          auto& defaults = platform::UserDefaults::standard();
          if (model->isLock || noteNoLock || defaults.contains(key)) {
            defaults.setString(key, model->isLock ? "isLock" : "noLock");
            defaults.synchronize();
          }
          if (changed) changed();
        });
      });
}

std::optional<bool> DeviceListRequests::lockStateOf(
    const std::optional<QByteArray>& data,
    const std::optional<account::HttpUrlResponse>& response) {
  if (!data || !account::CloudListReply::is(response)) return std::nullopt;
  const QJsonArray list = QJsonDocument::fromJson(*data).array();
  if (list.isEmpty()) return std::nullopt;
  return jsonBoolean(list.first().toObject().value("code"));
}

void DeviceListRequests::setalarmPushWithSwithButton(bool on, const DeviceModelPtr& model,
                                                     ShowSwitch show) {
  // The other switch's value as stored when this write leaves.
  const auto body = [on, model] {
    return QJsonDocument(QJsonObject{{"name", model->name},
                                     {"push", on ? 1 : 0},
                                     {"ispush", model->offlinePush ? 1 : 0}})
        .toJson();
  };
  // All 64 bits of the record id go into the path.
  const QString url =
      account::CloudAPIBaseURL() + "/user/device/" + QString::number(model->device_id);
  write(on, model, std::move(show), url, body, true, &DeviceModel::is_Push);
}

void DeviceListRequests::setBeShareAlarmPushWithSwitchButton(bool on, const DeviceModelPtr& model,
                                                             ShowSwitch show) {
  const auto body = [on] { return QJsonDocument(QJsonObject{{"status", on ? 1 : 0}}).toJson(); };
  const auto uid = account::pathSegment(model->uuid);
  write(
      on, model, std::move(show),
      uid ? std::optional(account::CloudAPIBaseURL() + "/device/share/per/" + *uid) : std::nullopt,
      body, false, &DeviceModel::is_Push);
}

void DeviceListRequests::setOfflinePushWithSwithButton(bool on, const DeviceModelPtr& model,
                                                       ShowSwitch show) {
  const auto body = [on, model] {
    return QJsonDocument(QJsonObject{{"name", model->name},
                                     {"push", model->is_Push ? 1 : 0},
                                     {"ispush", on ? 1 : 0}})
        .toJson();
  };
  const QString url =
      account::CloudAPIBaseURL() + "/user/device/" + QString::number(model->device_id);
  write(on, model, std::move(show), url, body, true, &DeviceModel::offlinePush);
}

void DeviceListRequests::write(bool on, const DeviceModelPtr& model, ShowSwitch show,
                               const std::optional<QString>& record,
                               std::function<QByteArray()> body, bool requireJson,
                               bool DeviceModel::*field) {
  const auto token = userToken();
  if (!token || !record) {
    // Nothing can be stored without a session or a path to the record: the switch goes back
    // at once.
    platform::MainQueue::async([show, state = (*model).*field] { show(state); });
    return;
  }
  const QString url = *record;
  // Each switch of a device keeps its own order of writes.
  const QString key = model->uuid + (field == &DeviceModel::offlinePush ? "/offline" : "");
  const uint64_t number = ++writes_->bySwitch[key].sent;
  std::weak_ptr<Writes> weakWrites = writes_;
  auto stored = [=](bool took) {
    auto writes = weakWrites.lock();
    if (!writes) return;
    auto& device = writes->bySwitch[key];
    if (took && number > device.stored) {
      device.stored = number;
      (*model).*field = on;
      DLOG("update device information success!");
    }
    if (number == device.sent) show(took ? on : (*model).*field);
    writes->answered(url);
  };
  writes_->enqueue(url, [=] {
    account::MyHttpManneger::shareManneger().putHttpsRequestWithUrl(
        url, token, body(),
        [=](const std::optional<QByteArray>& data,
            const std::optional<account::HttpUrlResponse>& response,
            const std::optional<account::HttpError>& error) {
          bool took = false;
          if (error) {
            DLOG("push switch write error %s", qPrintable(error->text));
          } else if (!requireJson || account::CloudStatusReply::is(response)) {
            took = account::CloudStatusReply::message(data) == QLatin1String("success");
          }
          platform::MainQueue::async([stored, took] { stored(took); });
        });
  });
}

}  // namespace devices

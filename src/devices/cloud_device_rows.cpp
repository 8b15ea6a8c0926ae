#include "cloud_device_rows.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>
#include <mutex>
#include <unordered_map>

#include "account/my_http_manneger.h"
#include "json_values.h"
#include "platform/bounded_text.h"
#include "platform/dlog.h"

namespace devices {
namespace {

QString kind(const QJsonValue& v) {
  const QString t = jsonText(v);
  return t.isEmpty() ? QStringLiteral("1") : t;
}

void readPicture(const QJsonObject& row, DeviceModel& model) {
  if (!row.contains("img")) return;
  const auto url = account::MyHttpManneger::base64DeoderWithString(row.value("img"));
  if (!url) return;
  // JSON null is a row without a picture but with the field set: an empty, not a null, text.
  model.img = url->isNull() ? QStringLiteral("") : *url;
}

QString boundedName(const QJsonValue& v) {
  return platform::boundedText(jsonText(v), kMaxCloudNameLength, "device name");
}

template <class Read>
std::optional<std::vector<DeviceModelPtr>> fromList(const QByteArray& body, Read read) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<DeviceModelPtr> models;
  for (const QJsonValue& row : document.array()) {
    DeviceModelPtr model = read(row.toObject());
    // One bad row costs that row only: the account's other devices stay listed.
    if (!isDeviceUid(model->uuid)) {
      DLOG("device row dropped: its uid is not letters and digits");
      continue;
    }
    models.push_back(std::move(model));
  }
  return models;
}

}  // namespace

QString timeZoneAbbreviation(int64_t minutes) {
  // Zones lie within 14 hours of GMT; an offset beyond that names none.
  if (minutes < -14 * 60 || minutes > 14 * 60) return {};
  // A fixed zone's name never changes, and making the zone cost a list of thousands of rows
  // more than reading them: each offset is named once.
  static std::mutex mutex;
  static std::unordered_map<int64_t, QString> named;
  std::lock_guard lock(mutex);
  auto [it, added] = named.try_emplace(minutes);
  if (added) {
    it->second =
        QTimeZone(static_cast<int>(minutes * 60)).abbreviation(QDateTime::currentDateTimeUtc());
  }
  return it->second;
}

DeviceModelPtr deviceFromOwnRow(const QJsonObject& row) {
  auto model = std::make_shared<DeviceModel>();
  readPicture(row, *model);
  model->name = boundedName(row.value("name"));
  model->uuid = jsonText(row.value("uid"));
  model->device_id = jsonInteger(row.value("id"));
  model->is_Push = jsonBoolean(row.value("push"));
  model->offlinePush = jsonBoolean(row.value("ispush"));
  model->isShare = false;
  model->wifiName = jsonText(row.value("wifi"));
  model->synchro = jsonBoolean(row.value("synchro"));
  model->time_zone = jsonInteger(row.value("time_zone"));
  model->device = kind(row.value("device"));
  model->timeZoneString = timeZoneAbbreviation(model->time_zone);
  return model;
}

DeviceModelPtr deviceFromSharedRow(const QJsonObject& row) {
  auto model = std::make_shared<DeviceModel>();
  model->uuid = jsonText(row.value("duid"));
  model->name = boundedName(row.value("remarkname"));
  readPicture(row, *model);
  model->isShare = true;
  model->is_Push = jsonBoolean(row.value("status"));
  model->device = kind(row.value("device"));
  // Permission words match exactly: case and blanks included.
  for (const QString& word : row.value("per").toString().split(',')) {
    if (word == "See_video") model->isSee_videos = true;
    if (word == "Video_intercom") model->isVideo_intercom = true;
    if (word == "Replay_theater") model->isReplay_theater = true;
    if (word == "Alarm_push") model->isAlarm_push = true;
  }
  return model;
}

std::optional<std::vector<DeviceModelPtr>> ownDevicesFromList(const QByteArray& body) {
  return fromList(body, deviceFromOwnRow);
}

std::optional<std::vector<DeviceModelPtr>> sharedDevicesFromList(const QByteArray& body) {
  return fromList(body, deviceFromSharedRow);
}

}  // namespace devices

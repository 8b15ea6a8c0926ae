#include "cloud_device_rows.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimeZone>

#include "account/my_http_manneger.h"

namespace devices {
namespace {

// A member as text: strings as they are, numbers in decimal; anything else stays unset.
QString text(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toInteger(static_cast<qint64>(v.toDouble())));
  return {};
}

int64_t integer(const QJsonValue& v) {
  if (v.isString()) return v.toString().trimmed().toLongLong();
  return v.toInteger(static_cast<qint64>(v.toDouble()));
}

bool boolean(const QJsonValue& v) {
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble() != 0;
  if (v.isString()) {
    const QString s = v.toString().trimmed();
    return s.compare("true", Qt::CaseInsensitive) == 0 ||
           s.compare("yes", Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
  }
  return false;
}

QString kind(const QJsonValue& v) {
  const QString t = text(v);
  return t.isEmpty() ? QStringLiteral("1") : t;
}

void readPicture(const QJsonObject& row, DeviceModel& model) {
  if (!row.contains("img")) return;
  const auto url = account::MyHttpManneger::base64DeoderWithString(row.value("img"));
  if (!url) return;
  // JSON null is a row without a picture but with the field set: an empty, not a null, text.
  model.img = url->isNull() ? QStringLiteral("") : *url;
}

template <class Read>
std::optional<std::vector<DeviceModelPtr>> fromList(const QByteArray& body, Read read) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  std::vector<DeviceModelPtr> models;
  for (const QJsonValue& row : document.array()) models.push_back(read(row.toObject()));
  return models;
}

}  // namespace

QString timeZoneAbbreviation(int64_t minutes) {
  const QTimeZone zone(static_cast<int>(minutes * 60));
  return zone.abbreviation(QDateTime::currentDateTimeUtc());
}

DeviceModelPtr deviceFromOwnRow(const QJsonObject& row) {
  auto model = std::make_shared<DeviceModel>();
  readPicture(row, *model);
  model->name = text(row.value("name"));
  model->uuid = text(row.value("uid"));
  model->device_id = integer(row.value("id"));
  model->is_Push = boolean(row.value("push"));
  model->offlinePush = boolean(row.value("ispush"));
  model->isShare = false;
  model->wifiName = text(row.value("wifi"));
  model->synchro = boolean(row.value("synchro"));
  model->time_zone = integer(row.value("time_zone"));
  model->device = kind(row.value("device"));
  model->timeZoneString = timeZoneAbbreviation(model->time_zone);
  return model;
}

DeviceModelPtr deviceFromSharedRow(const QJsonObject& row) {
  auto model = std::make_shared<DeviceModel>();
  model->uuid = text(row.value("duid"));
  model->name = text(row.value("remarkname"));
  readPicture(row, *model);
  model->isShare = true;
  model->is_Push = boolean(row.value("status"));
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

#include "device_list_cache.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "account/my_http_manneger.h"
#include "cloud_device_rows.h"
#include "platform/dlog.h"
#include "platform/paths.h"

namespace devices {
namespace {

// Two lists at their reply limit and the few members around them.
constexpr qint64 kMaxFileBytes = 2 * account::kListReplyLimit + 4096;

template <class Read>
std::vector<DeviceModelPtr> records(const QJsonValue& list, Read read) {
  std::vector<DeviceModelPtr> models;
  for (const QJsonValue& row : list.toArray()) models.push_back(read(row.toObject()));
  return models;
}

}  // namespace

QString DeviceListCache::path() {
  return QDir(platform::Paths::documents()).filePath(QStringLiteral("device-list.json"));
}

bool DeviceListCache::save(int64_t userId, const QByteArray& ownList,
                           const QByteArray& sharedList) {
  QDir().mkpath(platform::Paths::documents());
  QSaveFile file(path());
  if (!file.open(QIODevice::WriteOnly)) {
    DLOG("device list not kept: %s", qPrintable(file.errorString()));
    return false;
  }
  // Device names and the cloud's ids are the user's own business.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QJsonObject list{
      {"user_id", QString::number(userId)},
      {"saved", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
      {"own", QJsonDocument::fromJson(ownList).array()},
      {"shared", QJsonDocument::fromJson(sharedList).array()},
  };
  file.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
  if (!file.commit()) {
    DLOG("device list not kept: %s", qPrintable(file.errorString()));
    return false;
  }
  return true;
}

std::optional<DeviceListCache::Saved> DeviceListCache::load(int64_t userId) {
  QFile file(path());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > kMaxFileBytes) {
    DLOG("kept device list ignored: %lld bytes", static_cast<long long>(file.size()));
    return std::nullopt;
  }
  const QJsonObject list = QJsonDocument::fromJson(file.readAll()).object();
  const QDateTime savedAt =
      QDateTime::fromString(list.value("saved").toString(), Qt::ISODateWithMs);
  if (list.value("user_id").toString() != QString::number(userId) || !savedAt.isValid()) {
    DLOG("kept device list is another user's or damaged");
    return std::nullopt;
  }
  return Saved{records(list.value("own"), deviceFromOwnRow),
               records(list.value("shared"), deviceFromSharedRow), savedAt.toUTC()};
}

}  // namespace devices

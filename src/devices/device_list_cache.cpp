/*
 * Keeps the last complete pair of device lists in one JSON file, tagged with the user and the time
 * of saving, and turns it back into records. Saving only queues a job on one serial queue, so
 * files are written in the order of the calls. Loading first waits for that queue, then checks the
 * file in turn for absence, damage and owner before it builds rows with the readers that also
 * serve cloud replies.
 */
#include "device_list_cache.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "cloud_device_rows.h"
#include "platform/dlog.h"
#include "platform/file_faults.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/serial_queue.h"
#include "platform/strings.h"

namespace devices {
namespace {

// Ended with the application object: what is queued is written first.
platform::SerialQueue& writes() {
  // The queue object is never deleted, so the reference handed out stays valid even after end().
  static auto* queue = [] {
    auto* made = new platform::SerialQueue("deviceListCache");
    qAddPostRoutine([] { writes().end(); });
    return made;
  }();
  return *queue;
}

void write(const QString& path, int64_t userId, const QByteArray& ownList,
           const QByteArray& sharedList) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    DLOG("device list not kept: %s", qPrintable(file.errorString()));
    return;
  }
  // Device names and the cloud's ids are the user's own business.
  file.setPermissions(platform::OwnFiles::kFileMode);
  // The lists go in as the cloud sent them, which were read as JSON arrays already: reading and
  // writing a list of thousands again held the main thread for a second.
  const QJsonObject head{
      {"user_id", QString::number(userId)},
      {"saved", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
  };
  QByteArray text = QJsonDocument(head).toJson(QJsonDocument::Compact);
  // Compact output ends in the closing brace. Cutting it lets the lists follow as members:
  // {"saved":"…","user_id":"7"} becomes {"saved":"…","user_id":"7","own":[…],"shared":[…]}.
  text.chop(1);
  text += ",\"own\":" + ownList + ",\"shared\":" + sharedList + "}";
  file.write(text);
  // A failed write shows up here too: commit() then returns false and leaves the previous file in
  // place.
  if (!file.commit()) DLOG("device list not kept: %s", qPrintable(file.errorString()));
}

template <class Read>
std::vector<DeviceModelPtr> records(const QJsonValue& list, Read read) {
  std::vector<DeviceModelPtr> models;
  // A missing member or one that is no array counts as an empty list.
  for (const QJsonValue& row : list.toArray()) models.push_back(read(row.toObject()));
  return models;
}

}  // namespace

QString DeviceListCache::path() {
  return QDir(platform::Paths::documents()).filePath(QStringLiteral("device-list.json"));
}

void DeviceListCache::save(int64_t userId, const QByteArray& ownList,
                           const QByteArray& sharedList) {
  // The path is worked out on the caller's thread; the byte arrays are shared, not copied deeply.
  writes().async(
      [path = path(), userId, ownList, sharedList] { write(path, userId, ownList, sharedList); });
}

void DeviceListCache::flush() {
  writes().sync([] {});
}

std::optional<DeviceListCache::Saved> DeviceListCache::load(int64_t userId) {
  flush();
  const platform::OwnFiles::Read file = platform::OwnFiles::read(path(), kMaxFileBytes);
  if (file.fault == platform::OwnFiles::Read::Fault::Missing) return std::nullopt;
  const QJsonObject list = QJsonDocument::fromJson(file.bytes).object();
  // Text that is no JSON object gives an empty object and so an invalid time, which makes this one
  // check detect damage as well.
  const QDateTime savedAt =
      QDateTime::fromString(list.value("saved").toString(), Qt::ISODateWithMs);
  if (file.fault != platform::OwnFiles::Read::Fault::None || !savedAt.isValid()) {
    const QString reason =
        file.reason.isEmpty() ? platform::Strings::get("FileDamaged") : file.reason;
    DLOG("kept device list not read: %s", qPrintable(reason));
    platform::FileFaults::report(
        path(), platform::Strings::get("DeviceListUnreadable").arg(path(), reason));
    return std::nullopt;
  }
  // The id is stored as text because a JSON number read as a double loses digits above 2^53.
  if (list.value("user_id").toString() != QString::number(userId)) {
    DLOG("kept device list is another user's");
    return std::nullopt;
  }
  return Saved{records(list.value("own"), deviceFromOwnRow),
               records(list.value("shared"), deviceFromSharedRow), savedAt.toUTC()};
}

}  // namespace devices

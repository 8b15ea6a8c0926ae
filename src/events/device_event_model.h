#pragma once

#include <QJsonObject>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "devices/device_event_type.h"
#include "platform/ui/table_view.h"

namespace events {

// One event of the account as the list shows it. Owned by the main thread.
class DeviceEventModel {
 public:
  QString event_guid;
  QString event_id;
  QString img;        // Base64: the snapshot's URL, or a type-5 event's lock record
  QString time_day;   // local "yyyy-MM-dd"
  QString time_hour;  // local "HH:mm:ss"
  devices::DeviceEventType type = devices::DeviceEventType::Ring;
  QString uid;
  QString name;  // the registry's name for the device, else the uid
  QString info;  // Base64: a type-6 event's lock record
  bool video_status = false;
  uint64_t starttime = 0;
  uint64_t endtime = 0;
  float width = 0;
  float height = 0;
  bool isDownload = false;
  std::optional<ui::IndexPath> indexPath;
  uint64_t timestamp = 0;  // the event's second since 1970, UTC

  // The name of this event's clip files: "<timestamp>_<uid>", so two devices' events of one
  // second and a live recording of that second never share a file. None for a uid that is not
  // letters and digits, which could not name a file safely.
  std::optional<QString> clipName() const;

  QString description() const;
};

using DeviceEventModelPtr = std::shared_ptr<DeviceEventModel>;

// The events of one local day.
struct DeviceEventListModel {
  QString time_Day;
  std::vector<DeviceEventModelPtr> eventLists;
};

// The cloud's "time" ("yyyy-MM-ddTHH:mm:ss.SSS" and a zone: "Z", "+hhmm" or "+hh:mm") as the
// instant it names, in milliseconds since 1970 UTC; nothing when it does not parse.
std::optional<int64_t> parseEventTime(const QString& text);

// One cloud record as an event, its day and time of day in `zone`; nothing for a record without
// a usable "time". A member of another JSON kind than its own counts as absent. `nameForUid`
// gives the registry's device name, or nothing.
std::optional<DeviceEventModelPtr> convertEventRecord(
    const QJsonObject& record, const QTimeZone& zone,
    const std::function<std::optional<QString>(const QString&)>& nameForUid);

}  // namespace events

/*
 * Turns one JSON record of the cloud into the event that the list shows, and derives the name
 * under which the event's clip is stored. convertEventRecord goes through parseEventTime first,
 * and a record whose time does not parse yields no event. The local day, the local time of day and
 * the UTC second come from that one instant, so they cannot disagree. The other members are
 * optional: a missing one leaves an empty, zero or default value. clipName later builds on the
 * timestamp and uid set here.
 */
#include "device_event_model.h"

#include <QDateTime>
#include <QRegularExpression>

#include "devices/json_values.h"

namespace events {

namespace {

// Whole numbers keep all 64 bits; a number below 0 reads 0.
uint64_t unsignedNumber(const QJsonValue& value) {
  if (!value.isDouble()) return 0;
  const int64_t whole = devices::jsonInteger(value);
  // Without this check the cast would wrap, and -1 would read 18446744073709551615.
  return whole < 0 ? 0 : static_cast<uint64_t>(whole);
}

float floatNumber(const QJsonValue& value) {
  return value.isDouble() ? static_cast<float>(value.toDouble()) : 0.0f;
}

QString jsonString(const QJsonValue& value) {
  return value.isString() ? value.toString() : QString();
}

}  // namespace

std::optional<QString> DeviceEventModel::clipName() const {
  // At least one letter: the live recordings of a second are "<seconds>_<n>.mp4".
  static const QRegularExpression letters("^(?=.*[A-Za-z])[A-Za-z0-9]+$");
  // An empty uid fails here too. With timestamp 1700000000, uid "AB12" gives "1700000000_AB12",
  // while "1234" and "AB-12" give no name.
  if (!letters.match(uid).hasMatch()) return std::nullopt;
  return QString::number(timestamp) + "_" + uid;
}

QString DeviceEventModel::description() const {
  // One pass: a "%1" in a peer's text is not a place for the next argument.
  return QString("\nimg:%1\ntype:%2\ntime_hour:%3\nname:%4\n")
      .arg(img, QString::number(static_cast<int64_t>(type)), time_hour, name);
}

std::optional<int64_t> parseEventTime(const QString& value) {
  static const QRegularExpression pattern(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{3})(Z|([+-])(\d{2}):?(\d{2}))$)");
  // Groups 1 to 7 are the date and time fields, 8 is the whole zone, and 9 to 11 are its sign,
  // hours and minutes, which stay empty for "Z".
  const auto m = pattern.match(value);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                   m.captured(7).toInt());
  // The pattern checks only digits and layout, so February 30 or hour 25 gets this far and is
  // turned away here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  int offset = 0;
  if (m.captured(8) != "Z") {
    const int hours = m.captured(10).toInt();
    const int minutes = m.captured(11).toInt();
    if (hours > 23 || minutes > 59) return std::nullopt;
    offset = (hours * 3600 + minutes * 60) * (m.captured(9) == "-" ? -1 : 1);
  }
  const QDateTime utc(date, time, QTimeZone::utc());
  // The fields were read as if they were UTC, so the zone's lead is taken off: 08:30:00.250 with
  // "+0800" has offset 28800 and names 00:30:00.250 UTC.
  return utc.toMSecsSinceEpoch() - int64_t(offset) * 1000;
}

std::optional<DeviceEventModelPtr> convertEventRecord(
    const QJsonObject& record, const QTimeZone& zone,
    const std::function<std::optional<QString>(const QString&)>& nameForUid) {
  const auto instant = parseEventTime(jsonString(record.value("time")));
  if (!instant) return std::nullopt;
  auto event = std::make_shared<DeviceEventModel>();
  // The instant itself, not the local text read back: in a repeated hour two events differ.
  const QDateTime local =
      QDateTime::fromMSecsSinceEpoch(*instant, QTimeZone::utc()).toTimeZone(zone);
  event->time_day = local.toString("yyyy-MM-dd");
  event->time_hour = local.toString("HH:mm:ss");
  // Milliseconds are cut, so 1999 becomes second 1. An instant before 1970 becomes 0, as the field
  // is unsigned.
  event->timestamp = *instant < 0 ? 0 : static_cast<uint64_t>(*instant / 1000);
  event->event_guid = jsonString(record.value("event_guid"));
  const QJsonValue id = record.value("id");
  // The id may come as a number or as a string; both end up as text.
  event->event_id = id.isDouble() ? QString::number(id.toInteger()) : jsonString(id);
  event->img = jsonString(record.value("img"));
  event->uid = jsonString(record.value("uid"));
  event->name = event->uid;
  if (auto name = nameForUid(event->uid)) event->name = *name;
  event->info = jsonString(record.value("info"));
  const QJsonValue video = record.value("video_status");
  event->video_status =
      video.isBool() ? video.toBool() : (video.isDouble() && video.toDouble() != 0);
  event->starttime = unsignedNumber(record.value("starttime"));
  event->endtime = unsignedNumber(record.value("endtime"));
  event->width = floatNumber(record.value("width"));
  event->height = floatNumber(record.value("height"));
  const QJsonValue type = record.value("type");
  // Without a number the event keeps the default type of a new model, Ring.
  if (type.isDouble()) event->type = devices::DeviceEventType(devices::jsonInteger(type));
  return event;
}

}  // namespace events

#include "shell/door_lock_event_info.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "devices/hex_text.h"
#include "devices/json_values.h"

namespace {

QJsonObject decodeObject(const QString& base64) {
  // Whole padded groups only, as the platform's decoder without options wants them.
  if (base64.size() % 4 != 0) return {};
  const auto bytes =
      QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!bytes) return {};
  return QJsonDocument::fromJson(*bytes).object();
}

// A hex field's low byte; a field that is not text reads 0.
uint8_t hexByte(const QJsonValue& value) {
  return static_cast<uint8_t>(
      devices::numberWithHexString(value.isString() ? value.toString() : QString()) & 0xff);
}

}  // namespace

DoorLockEventInfo DoorLockEventInfo::decode(const QString& base64) {
  const QJsonObject object = decodeObject(base64);
  DoorLockEventInfo info;
  info.eventType = hexByte(object.value("event_type"));
  info.content = hexByte(object.value("content"));
  info.userId = devices::jsonInteger(object.value("user_id"));
  return info;
}

#include "shell/push_payload.h"

#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

int64_t PushPayload::type() const {
  const QJsonValue value = QJsonValue::fromVariant(values_.value(QStringLiteral("type")));
  if (value.isString()) return value.toString().trimmed().toLongLong();
  if (!value.isDouble()) return 0;
  const double number = value.toDouble();
  // Out of range or not a number: no type the app knows.
  if (!std::isfinite(number) || std::fabs(number) > 9.0e18) return 0;
  return static_cast<int64_t>(number);
}

QString PushPayload::text(const QVariantMap& map, const char* key) {
  const QJsonValue value = QJsonValue::fromVariant(map.value(QLatin1String(key)));
  return value.isString() ? value.toString() : QString();
}

QString PushPayload::apsText(const char* key) const {
  const QJsonValue aps = QJsonValue::fromVariant(values_.value(QStringLiteral("aps")));
  return aps.isObject() ? text(aps.toObject().toVariantMap(), key) : QString();
}

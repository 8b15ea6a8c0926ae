#include "shell/push_payload.h"

#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

#include "platform/bounded_text.h"

int64_t PushPayload::type() const {
  const QJsonValue value = QJsonValue::fromVariant(values_.value(QStringLiteral("type")));
  if (value.isString()) return value.toString().trimmed().toLongLong();
  if (!value.isDouble()) return 0;
  const double number = value.toDouble();
  // Out of range or not a number: no type the app knows.
  if (!std::isfinite(number) || std::fabs(number) > 9.0e18) return 0;
  return static_cast<int64_t>(number);
}

// Texts and dictionaries as the push channel reads them are taken as they are: a long text
// converted to JSON and back costs the main thread its length twice over.
QString PushPayload::text(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QLatin1String(key));
  if (value.typeId() == QMetaType::QString) return value.toString();
  const QJsonValue json = QJsonValue::fromVariant(value);
  return json.isString() ? json.toString() : QString();
}

QString PushPayload::apsText(const char* key) const {
  const QVariant aps = values_.value(QStringLiteral("aps"));
  if (aps.typeId() == QMetaType::QVariantMap) return text(aps.toMap(), key);
  const QJsonValue json = QJsonValue::fromVariant(aps);
  return json.isObject() ? text(json.toObject().toVariantMap(), key) : QString();
}

QString PushPayload::apsName() const {
  return platform::boundedText(apsText("name"), platform::kMaxPeerNameLength, "push name");
}

QString PushPayload::apsMessage() const {
  return platform::boundedText(apsText("message"), platform::kMaxPeerMessageLength, "push message");
}

QString PushPayload::apsAlert() const {
  return platform::boundedText(apsText("alert"), platform::kMaxPeerMessageLength, "push alert");
}

/*
 * Makes text fit for the log by masking values whose field name marks them as secret. A JSON body
 * is parsed, walked recursively and written back in compact form.
 */
#include "platform/loggable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {
namespace {

const QString kMasked = QStringLiteral("***");

QJsonValue masked(const QJsonValue& value) {
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : value.toArray()) out.append(masked(item));
    return out;
  }
  if (!value.isObject()) return value;
  QJsonObject out = value.toObject();
  // A secret name hides its whole value, even an object or array; other values are searched
  // further down.
  for (auto it = out.begin(); it != out.end(); ++it)
    it.value() = isSecretField(it.key()) ? QJsonValue(kMasked) : masked(it.value());
  return out;
}

}  // namespace

// Matches a word anywhere in the name, in either case: "accessToken" is secret, and so is
// "errorCode".
bool isSecretField(QStringView name) {
  for (const char* word : {"password", "pwd", "token", "key", "code", "secret"})
    if (name.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
  return false;
}

// An empty secret stays empty, so the log still tells a missing value from a masked one.
QString loggableValue(QStringView field, const QString& value) {
  return isSecretField(field) && !value.isEmpty() ? kMasked : value;
}

QByteArray loggableBody(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || doc.isNull())
    return QByteArray::number(body.size()) + " bytes";
  const QJsonValue out = masked(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
  return (out.isArray() ? QJsonDocument(out.toArray()) : QJsonDocument(out.toObject()))
      .toJson(QJsonDocument::Compact);
}

}  // namespace platform

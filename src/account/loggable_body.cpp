/*
 * Parses a body as JSON, masks it recursively and writes it back in compact form; a body that does
 * not parse is reduced to its size, such as "12 bytes".
 */
#include "account/loggable_body.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace account {
namespace {

// Matches parts of names in any case, so "newPwd" is masked, and so is "zipCode" because it
// contains "code".
bool isSecret(const QString& field) {
  const QString name = field.toLower();
  for (const char* word : {"password", "pwd", "token", "key", "code", "secret"})
    if (name.contains(QLatin1String(word))) return true;
  return false;
}

QJsonValue masked(const QJsonValue& value) {
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : value.toArray()) out.append(masked(item));
    return out;
  }
  if (!value.isObject()) return value;
  QJsonObject out = value.toObject();
  // A secret name hides its whole value, objects and arrays included; other values are searched
  // further down.
  for (auto it = out.begin(); it != out.end(); ++it)
    it.value() = isSecret(it.key()) ? QJsonValue(QStringLiteral("***")) : masked(it.value());
  return out;
}

}  // namespace

QByteArray loggableBody(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || doc.isNull())
    return QByteArray::number(body.size()) + " bytes";
  const QJsonValue out = masked(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
  return (out.isArray() ? QJsonDocument(out.toArray()) : QJsonDocument(out.toObject()))
      .toJson(QJsonDocument::Compact);
}

}  // namespace account

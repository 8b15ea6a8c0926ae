/*
 * Looks texts up in a JSON table read from the app's resources on first use and kept unchanged for
 * the rest of the process.
 */
#include "platform/strings.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/dlog.h"

namespace platform {
namespace {

QHash<QString, QString> loadTable() {
  QHash<QString, QString> table;
  QFile file(QStringLiteral(":/strings/en.json"));
  if (!file.open(QIODevice::ReadOnly)) {
    DLOG("string table missing");
    return table;
  }
  // Malformed JSON yields an empty object, so keys then read as themselves, just as when the file
  // is missing.
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  for (auto it = root.begin(); it != root.end(); ++it)
    table.insert(it.key(), it.value().toString());
  return table;
}

const QHash<QString, QString>& table() {
  static const QHash<QString, QString> t = loadTable();
  return t;
}

}  // namespace

QString Strings::get(const QString& key) { return table().value(key, key); }
QString Strings::get(const char* key) { return get(QString::fromUtf8(key)); }

}  // namespace platform

#include "json_values.h"

namespace devices {

QString jsonText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble())
    return QString::number(value.toInteger(static_cast<qint64>(value.toDouble())));
  return {};
}

int64_t jsonInteger(const QJsonValue& value) {
  if (value.isString()) return value.toString().trimmed().toLongLong();
  return value.toInteger(static_cast<qint64>(value.toDouble()));
}

bool jsonBoolean(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toDouble() != 0;
  if (value.isString()) {
    const QString s = value.toString().trimmed();
    return s.compare("true", Qt::CaseInsensitive) == 0 ||
           s.compare("yes", Qt::CaseInsensitive) == 0 || s.toLongLong() != 0;
  }
  return false;
}

}  // namespace devices

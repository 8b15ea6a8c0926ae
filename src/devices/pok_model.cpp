#include "pok_model.h"

namespace devices {

void PokModel::setValuesForKeysWithDictionary(const QJsonObject& dictionary) {
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    if (!setValueForKey(it.key(), it.value())) setValueForUndefinedKey(it.key(), it.value());
  }
}

QString PokModel::textValue(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble())
    return QString::number(value.toInteger(static_cast<qint64>(value.toDouble())));
  return {};
}

int64_t PokModel::integerValue(const QJsonValue& value) {
  if (value.isString()) return value.toString().trimmed().toLongLong();
  return value.toInteger(static_cast<qint64>(value.toDouble()));
}

}  // namespace devices

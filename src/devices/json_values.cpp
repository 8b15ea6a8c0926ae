#include "json_values.h"

#include <algorithm>
#include <cmath>

namespace devices {
namespace {

// A number's whole part, held to the 64-bit range: the peer may send any double.
int64_t wholePart(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9223372036854774784.0;  // the largest double below 2^63
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

QString jsonText(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(value.toInteger(wholePart(value.toDouble())));
  return {};
}

int64_t jsonInteger(const QJsonValue& value) {
  if (value.isString()) return value.toString().trimmed().toLongLong();
  return value.toInteger(wholePart(value.toDouble()));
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

/*
 * Converts between clock times, their text and minutes counted from midnight.
 */
#include "ui_foundation/time_of_day.h"

#include <QStringList>

namespace time_of_day {

QString text(QTime time) { return time.toString(QStringLiteral("HH:mm")); }

std::optional<qint64> minuteOfDay(const QString& text) {
  const QStringList parts = text.split(':');
  if (parts.size() != 2) return std::nullopt;
  // toLongLong() gives 0 for a part that is no number, and neither part is checked for range:
  // "a:5" gives 5 and "25:70" gives 1570.
  return parts[0].toLongLong() * 60 + parts[1].toLongLong();
}

QString unpaddedText(qint64 minuteOfDay) {
  return QStringLiteral("%1:%2").arg(minuteOfDay / 60).arg(minuteOfDay % 60);
}

}  // namespace time_of_day

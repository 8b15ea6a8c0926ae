/*
 * Converts between day texts, instants and counts of seconds or microseconds in a given zone.
 * Texts are parsed by dayFromString, numeric counts go through instantOf, and each day start comes
 * from firstInstantOf, so both directions of the conversion measure from the same start. Input
 * that names no day or instant comes out as nullopt, an empty string or 0.
 */
#include "live/date_custom.h"

#include <cmath>

#include "platform/dlog.h"

namespace live {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

std::optional<QDate> dayFromString(const QString& text) {
  const QDate day = QDate::fromString(text, kDayFormat);
  if (!day.isValid()) return std::nullopt;
  return day;
}

// Where midnight comes twice the day starts at the first one, which Qt's startOfDay may pass
// over; the instant after the previous day's end is then earlier and still on `day`.
QDateTime firstInstantOf(QDate day, const QTimeZone& zone) {
  const QDateTime start = day.startOfDay(zone);
  // The previous day's last millisecond plus one. Where midnight is skipped this equals
  // startOfDay, so the comparison below fails and `start` is returned.
  const QDateTime afterPreviousDay = day.addDays(-1).endOfDay(zone).addMSecs(1);
  if (afterPreviousDay.isValid() && afterPreviousDay < start &&
      afterPreviousDay.toTimeZone(zone).date() == day)
    return afterPreviousDay.toTimeZone(zone);
  return start;
}

// The instant `ms` milliseconds after 1970 in `zone`; nothing for a count no instant has.
std::optional<QDateTime> instantOf(double ms, const QTimeZone& zone) {
  constexpr double kLimit = 9.0e18;  // inside the 64-bit range
  // Tested before the cast, because converting a double that is not finite or does not fit into
  // qint64 is undefined.
  if (!std::isfinite(ms) || std::abs(ms) > kLimit) return std::nullopt;
  // Floor rather than truncation keeps counts before 1970 in order: -0.5 ms becomes -1, not 0.
  const QDateTime instant =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(ms)), zone);
  if (!instant.isValid()) return std::nullopt;
  return instant;
}

}  // namespace

QString DateCustom::getCurrentTime(const QTimeZone& zone) {
  return dayText(QDateTime::currentDateTimeUtc(), zone);
}

QString DateCustom::dayText(const QDateTime& instant, const QTimeZone& zone) {
  return instant.toTimeZone(zone).toString(kDayFormat);
}

std::optional<QDateTime> DateCustom::dateFromString(const QString& text, const QTimeZone& zone) {
  const auto day = dayFromString(text);
  if (!day) return std::nullopt;
  return firstInstantOf(*day, zone);
}

QDateTime DateCustom::getAdjacentDate(const QDateTime& date, int days, const QTimeZone& zone) {
  // Steps over calendar dates, not blocks of 24 hours, so a clock change in between cannot shift
  // the resulting day.
  return firstInstantOf(date.toTimeZone(zone).date().addDays(days), zone);
}

QString DateCustom::timeFromTimeStamp(double seconds, const QTimeZone& zone) {
  const auto instant = instantOf(seconds * 1000, zone);
  return instant ? instant->toString(kTimeFormat) : QString();
}

int DateCustom::standardTimeFromTimeInterval(double microseconds, const QTimeZone& zone) {
  const auto instant = instantOf(microseconds / 1000, zone);
  if (!instant) return 0;
  const QDateTime dayStart = firstInstantOf(instant->date(), zone);
  // The division drops the part of a second: 3,600,500 ms after the day's start gives 3600.
  return static_cast<int>(dayStart.msecsTo(*instant) / 1000);
}

std::optional<double> DateCustom::timestampFromStandardTime(int seconds, const QString& date,
                                                            const QTimeZone& zone) {
  const auto day = dayFromString(date);
  if (!day) {
    DLOG("no day in \"%s\"", qPrintable(date));
    return std::nullopt;
  }
  // The sum is made in 64 bits, and `seconds` is not limited to the day: -1 gives the last second
  // of the day before.
  const qint64 start = firstInstantOf(*day, zone).toSecsSinceEpoch();
  const double timestamp = static_cast<double>(start + seconds);
  DLOG("%s + %d s = %.f", qPrintable(date), seconds, timestamp);
  return timestamp;
}

}  // namespace live

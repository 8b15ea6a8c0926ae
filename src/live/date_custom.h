#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace live {

// The three forms of time history playback moves between: a day as "yyyy-MM-dd", a time of day
// as seconds since the day's first instant, and device instants as microseconds since 1970.
// Every operation works in `zone`, the system time zone unless a caller names another. A day
// starts at its first instant by the zone's rules (01:00 where midnight is skipped), and a time
// of day counts the seconds elapsed since then, so both directions agree on clock-change days.
class DateCustom {
 public:
  // Today as "yyyy-MM-dd".
  static QString getCurrentTime(const QTimeZone& zone = QTimeZone::systemTimeZone());
  // The "yyyy-MM-dd" of the day an instant falls on.
  static QString dayText(const QDateTime& instant,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());
  // The first instant of the day a "yyyy-MM-dd" text names; nothing for any other text.
  static std::optional<QDateTime> dateFromString(
      const QString& text, const QTimeZone& zone = QTimeZone::systemTimeZone());
  // The first instant of the day `days` days after the day of `date` (negative: before).
  static QDateTime getAdjacentDate(const QDateTime& date, int days,
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());
  // "yyyy-MM-dd HH:mm:ss" of an instant given in seconds since 1970; empty for a count that
  // names no instant (not finite, or beyond the 64-bit range of milliseconds).
  static QString timeFromTimeStamp(double seconds,
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());
  // Whole seconds from the first instant of its day to an instant given in microseconds since
  // 1970: 0 … 86399 on ordinary days, one hour less or more on clock-change days; 0 for a count
  // that names no instant.
  static int standardTimeFromTimeInterval(double microseconds,
                                          const QTimeZone& zone = QTimeZone::systemTimeZone());
  // Seconds since 1970 of the instant `seconds` after the first instant of the day `date` names
  // (86400 on an ordinary day: the next midnight); nothing when `date` names no day.
  static std::optional<double> timestampFromStandardTime(
      int seconds, const QString& date, const QTimeZone& zone = QTimeZone::systemTimeZone());
};

}  // namespace live

#pragma once

#include <QString>
#include <QTime>
#include <optional>

// Times of day as the time pickers show and report them.
namespace time_of_day {

// "HH:mm", two digits each, 24-hour.
QString text(QTime time);
// Hours × 60 + minutes of an "H:m" text; none unless it has exactly two ":"-separated parts.
std::optional<qint64> minuteOfDay(const QString& text);
// "H:m" without padding: 485 gives "8:5".
QString unpaddedText(qint64 minuteOfDay);

}  // namespace time_of_day

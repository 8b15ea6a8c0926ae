/*
 * Checks the conversions between instants, dates, date texts and seconds of the day, with the time
 * zone passed in so that the machine's own zone does not decide the result. One parameterized
 * suite covers ordinary days, bad input and today's date in two zones; the other walks through
 * days on which the clocks change. standardTimeFromTimeInterval takes microseconds since 1970,
 * while timestampFromStandardTime and timeFromTimeStamp deal in seconds.
 */
#include "live/date_custom.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <ostream>

namespace live {
namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

QDateTime local(const QTimeZone& zone, int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), zone);
}

double microseconds(const QDateTime& t) {
  return static_cast<double>(t.toMSecsSinceEpoch()) * 1000;
}

class DateCustomIn : public ::testing::TestWithParam<const char*> {
 protected:
  QTimeZone zone{GetParam()};
};

TEST_P(DateCustomIn, OrdinaryDays) {
  ASSERT_TRUE(zone.isValid());
  // 13 * 3600 + 45 * 60 + 30 = 49530; the 900 ms are cut off, not rounded up.
  EXPECT_EQ(DateCustom::standardTimeFromTimeInterval(
                microseconds(local(zone, 2019, 6, 12, 13, 45, 30, 900)), zone),
            49530);

  // The time of day is dropped: 17:03:09 on 28 February plus one day gives 00:00 on 1 March.
  EXPECT_EQ(DateCustom::getAdjacentDate(local(zone, 2019, 2, 28, 17, 3, 9), 1, zone),
            local(zone, 2019, 3, 1, 0, 0, 0));
  EXPECT_EQ(DateCustom::getAdjacentDate(local(zone, 2019, 1, 1, 0, 0, 0), -1, zone),
            local(zone, 2018, 12, 31, 0, 0, 0));
  EXPECT_EQ(DateCustom::getAdjacentDate(local(zone, 2018, 12, 31, 23, 59, 59), 1, zone),
            local(zone, 2019, 1, 1, 0, 0, 0));

  const auto seconds = [&](const QDateTime& t) { return double(t.toSecsSinceEpoch()); };
  EXPECT_EQ(DateCustom::timestampFromStandardTime(0, "2018-12-31", zone),
            seconds(local(zone, 2018, 12, 31, 0, 0, 0)));
  EXPECT_EQ(DateCustom::timestampFromStandardTime(86399, "2018-12-31", zone),
            seconds(local(zone, 2018, 12, 31, 23, 59, 59)));
  // 86400 is one past the last second of a 24-hour day and runs on into the next day instead of
  // being refused.
  EXPECT_EQ(DateCustom::timestampFromStandardTime(86400, "2018-12-31", zone),
            seconds(local(zone, 2019, 1, 1, 0, 0, 0)));

  EXPECT_EQ(DateCustom::dateFromString("2019-02-28", zone), local(zone, 2019, 2, 28, 0, 0, 0));
  EXPECT_EQ(DateCustom::timeFromTimeStamp(seconds(local(zone, 2019, 2, 28, 7, 8, 9)) + 0.75, zone),
            "2019-02-28 07:08:09");
}

TEST_P(DateCustomIn, TextsThatNameNoDayGiveNothing) {
  // The text must be yyyy-MM-dd and nothing more; 2019-02-30 has that shape but names no day.
  for (const char* text :
       {"", "2019/02/28", "28.02.2019", "2019-02-28 00:00:00", "2019-02-30", "today"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(DateCustom::dateFromString(text, zone));
    EXPECT_FALSE(DateCustom::timestampFromStandardTime(0, text, zone));
  }
}

TEST_P(DateCustomIn, CountsThatNameNoInstantGiveNoTime) {
  // 1e300 is finite, yet far beyond what a 64-bit count holds, so a check for NaN and infinity
  // alone would not do.
  for (const double count : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
    EXPECT_EQ(DateCustom::standardTimeFromTimeInterval(count, zone), 0);
    EXPECT_EQ(DateCustom::timeFromTimeStamp(count, zone), "");
  }
}

TEST_P(DateCustomIn, TodayIsTheZonesDate) {
  // The date is read before and after the call, so the test also holds when midnight passes in
  // between.
  const QString before = QDateTime::currentDateTimeUtc().toTimeZone(zone).toString("yyyy-MM-dd");
  const QString today = DateCustom::getCurrentTime(zone);
  const QString after = QDateTime::currentDateTimeUtc().toTimeZone(zone).toString("yyyy-MM-dd");
  EXPECT_TRUE(today == before || today == after) << today.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Zones, DateCustomIn, ::testing::Values("Europe/Berlin", "America/Havana"),
                         [](const auto& info) {
                           // Test names allow only letters, digits and underscores, so the zone's
                           // slash has to go.
                           return QString(info.param).replace('/', '_').toStdString();
                         });

// Clock-change days: the day starts at its first instant (Havana skips midnight in spring and
// has it twice in autumn), a time of day counts elapsed seconds, and the two directions agree.
struct ClockChangeDay {
  const char* zone;
  const char* date;
  QDateTime firstInstant;  // UTC
  int hours;               // length of the day

  friend void PrintTo(const ClockChangeDay& day, std::ostream* out) {
    *out << day.zone << " " << day.date;
  }
};

class DateCustomOnClockChangeDay : public ::testing::TestWithParam<ClockChangeDay> {};

TEST_P(DateCustomOnClockChangeDay, DayStartsAtItsFirstInstantAndTimesCountElapsedSeconds) {
  const ClockChangeDay& day = GetParam();
  const QTimeZone zone(day.zone);
  ASSERT_TRUE(zone.isValid());

  EXPECT_EQ(DateCustom::dateFromString(day.date, zone), day.firstInstant);
  // Twelve hours before the first instant is on the day before, so one day on must give that same
  // first instant.
  const QDateTime dayBefore = DateCustom::dateFromString(day.date, zone)->addSecs(-3600 * 12);
  EXPECT_EQ(DateCustom::getAdjacentDate(dayBefore, 1, zone), day.firstInstant);
  EXPECT_EQ(DateCustom::timestampFromStandardTime(0, day.date, zone),
            double(day.firstInstant.toSecsSinceEpoch()));

  // Half-hour steps over the real length of the day: a 25-hour day goes up to 88200, beyond the
  // 86399 of an ordinary one.
  for (int elapsed = 0; elapsed < day.hours * 3600; elapsed += 1800) {
    SCOPED_TRACE(elapsed);
    const QDateTime instant = day.firstInstant.addSecs(elapsed).addMSecs(400);
    const int standard = DateCustom::standardTimeFromTimeInterval(microseconds(instant), zone);
    // In Berlin on 2019-03-31 an `elapsed` of 7200 is 03:00 on the wall clock, since 02:00 is
    // skipped; counting from the clock's digits would give 10800.
    EXPECT_EQ(standard, elapsed);
    EXPECT_EQ(DateCustom::timestampFromStandardTime(standard, day.date, zone),
              double(instant.toSecsSinceEpoch()));
  }
  const QDateTime lastSecond = day.firstInstant.addSecs(day.hours * 3600 - 1);
  EXPECT_EQ(DateCustom::standardTimeFromTimeInterval(microseconds(lastSecond), zone),
            day.hours * 3600 - 1);
  EXPECT_EQ(DateCustom::standardTimeFromTimeInterval(microseconds(lastSecond.addSecs(1)), zone), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, DateCustomOnClockChangeDay,
    ::testing::Values(
        ClockChangeDay{"Europe/Berlin", "2019-03-31", utc(2019, 3, 30, 23, 0, 0), 23},
        ClockChangeDay{"Europe/Berlin", "2019-10-27", utc(2019, 10, 26, 22, 0, 0), 25},
        // 00:00 is skipped: the day starts at 01:00 CDT.
        ClockChangeDay{"America/Havana", "2019-03-10", utc(2019, 3, 10, 5, 0, 0), 23},
        // 00:00 comes twice: the day starts at the first, 00:00 CDT.
        ClockChangeDay{"America/Havana", "2019-11-03", utc(2019, 11, 3, 4, 0, 0), 25}),
    [](const auto& info) {
      // Each zone comes twice, so the date is needed to keep the names distinct.
      QString name = QString(info.param.zone) + "_" + info.param.date;
      return name.replace('/', '_').replace('-', '_').toStdString();
    });

}  // namespace
}  // namespace live

/*
 * Checks the conversions between a time, its text and its minute of the day in both directions,
 * including the first and last minute and texts that must be refused.
 */
#include "ui_foundation/time_of_day.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeOfDay, TextAndMinuteOfTheDay) {
  struct Case {
    QTime time;
    const char* text;
    qint64 minute;
  };
  const Case cases[] = {
      {{0, 0}, "00:00", 0},
      {{8, 5}, "08:05", 485},
      {{12, 30}, "12:30", 750},
      {{23, 59}, "23:59", 1439},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(time_of_day::text(c.time), c.text);
    EXPECT_EQ(time_of_day::minuteOfDay(c.text), c.minute) << c.text;
  }
}

TEST(TimeOfDay, OnlyTwoPartsMakeAMinute) {
  // Splitting at ":" gives one part for the first two texts and three for the last.
  for (const char* text : {"", "0800", "08:05:00"}) {
    EXPECT_FALSE(time_of_day::minuteOfDay(text).has_value()) << text;
  }
}

TEST(TimeOfDay, UnpaddedTextAsStoredTimesShow) {
  const std::pair<qint64, const char*> cases[] = {
      {0, "0:0"}, {485, "8:5"}, {1320, "22:0"}, {1439, "23:59"}, {600, "10:0"},
  };
  for (const auto& [minute, text] : cases) EXPECT_EQ(time_of_day::unpaddedText(minute), text);
}

}  // namespace

/*
 * Tests how DateTime writes and reads ISO 8601 text, keeps UTC and local values apart, and refuses
 * values out of range. The fixture sets TZ to Europe/Berlin for each test and restores the earlier
 * value afterwards, so local-time cases see a zone with summer time on any machine.
 */
#include "lorvo_server/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace lorvo_server {
namespace {

// Local-time cases run in a zone with daylight saving time, so that the zone rules matter.
class DateTimeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Keeps any existing TZ so TearDown can restore it exactly; an unset TZ is remembered as
    // nullopt and unset again.
    if (const char *tz = std::getenv("TZ")) {
      previousTz_ = tz;
    }
    setenv("TZ", "Europe/Berlin", 1);
    // tzset makes the C library read TZ again; without it, local-time conversions may still use
    // the old zone.
    tzset();
  }
  void TearDown() override {
    if (previousTz_) {
      setenv("TZ", previousTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

private:
  std::optional<std::string> previousTz_;
};

TEST_F(DateTimeTest, WritesMillisecondsAlwaysMicrosecondsOnlyWhenNotZeroAndZOnlyForUtc) {
  struct Case {
    DateTime value;
    const char *iso;
    const char *text;
  };
  // Milliseconds always take three digits, and microseconds are added only when not zero, as in
  // 120456 or 000007. Years past 9999 take a sign and six digits, and local values carry no Z.
  const Case cases[] = {
      {DateTime::utc(2024, 3, 5, 14, 7, 9, 120), "2024-03-05T14:07:09.120Z",
       "2024-03-05 14:07:09.120Z"},
      {DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 456), "2024-03-05T14:07:09.120456Z",
       "2024-03-05 14:07:09.120456Z"},
      {DateTime::utc(1999, 12, 31), "1999-12-31T00:00:00.000Z", "1999-12-31 00:00:00.000Z"},
      {DateTime::utc(2024, 1, 1, 0, 0, 0, 0, 7), "2024-01-01T00:00:00.000007Z",
       "2024-01-01 00:00:00.000007Z"},
      {DateTime::local(2024, 7, 1, 12, 30, 5, 9), "2024-07-01T12:30:05.009",
       "2024-07-01 12:30:05.009"},
      {DateTime::utc(12345, 1, 2), "+012345-01-02T00:00:00.000Z", "+012345-01-02 00:00:00.000Z"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.value.toIso8601(), c.iso);
    EXPECT_EQ(c.value.toString(), c.text);
  }
}

TEST_F(DateTimeTest, LocalValuesFollowTheZoneRules) {
  // Berlin is UTC+2 in July (summer time) and UTC+1 in January.
  EXPECT_EQ(DateTime::local(2024, 7, 1, 12).instant(), DateTime::utc(2024, 7, 1, 10).instant());
  EXPECT_EQ(DateTime::local(2024, 1, 1, 12).instant(), DateTime::utc(2024, 1, 1, 11).instant());
  EXPECT_EQ(DateTime::utc(2024, 7, 1, 10).toLocal().toIso8601(), "2024-07-01T12:00:00.000");
  EXPECT_NE(DateTime::utc(2024, 7, 1, 10), DateTime::utc(2024, 7, 1, 10).toLocal())
      << "the same instant in UTC and in local time are different values";
}

TEST_F(DateTimeTest, ReadsAnyIso8601Form) {
  struct Case {
    const char *text;
    DateTime expected;
  };
  // Covers a comma before the fraction, a lower-case z, the form without separators, offsets with
  // or without a colon or minutes, and 24:00 as the start of the next day. Text with no zone reads
  // as local time, and 00:30+01:00 becomes 23:30 UTC on the day before.
  const Case cases[] = {
      {"2024-03-05T14:07:09.120Z", DateTime::utc(2024, 3, 5, 14, 7, 9, 120)},
      {"2024-03-05T14:07:09.120456Z", DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 456)},
      // Digits beyond microseconds are dropped.
      {"2024-03-05T14:07:09.1204569Z", DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 456)},
      {"2024-03-05T14:07:09,5Z", DateTime::utc(2024, 3, 5, 14, 7, 9, 500)},
      {"2024-03-05T14:07:09Z", DateTime::utc(2024, 3, 5, 14, 7, 9)},
      {"2024-03-05T14:07Z", DateTime::utc(2024, 3, 5, 14, 7)},
      {"2024-03-05 14:07:09z", DateTime::utc(2024, 3, 5, 14, 7, 9)},
      {"20240305T140709Z", DateTime::utc(2024, 3, 5, 14, 7, 9)},
      {"2024-03-05T16:07:09+02:00", DateTime::utc(2024, 3, 5, 14, 7, 9)},
      {"2024-03-05T12:37:09-0130", DateTime::utc(2024, 3, 5, 14, 7, 9)},
      {"2024-03-05T15:07:09+01", DateTime::utc(2024, 3, 5, 14, 7, 9)},
      {"2024-03-05T00:30:00+01:00", DateTime::utc(2024, 3, 4, 23, 30)},
      {"2024-03-05T24:00:00Z", DateTime::utc(2024, 3, 6)},
      {"2024-07-01T12:00:00", DateTime::local(2024, 7, 1, 12)},
      {"2024-07-01", DateTime::local(2024, 7, 1)},
      {"2024-02-29T08:00:00.250", DateTime::local(2024, 2, 29, 8, 0, 0, 250)},
  };
  for (const auto &c : cases) {
    const auto parsed = DateTime::tryParseIso8601(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text << " read as " << parsed->toIso8601();
  }
}

TEST_F(DateTimeTest, RefusesTextsThatAreNotDateTimes) {
  // Refused texts include an out-of-range month, day, hour, minute or offset, February 29 in a
  // non-leap year, a zone after a bare date, a named zone, surrounding quotes and a two-digit
  // year.
  for (const char *text :
       {"", "yesterday", "2024-13-01T00:00:00Z", "2024-02-30T00:00:00Z", "2023-02-29",
        "2024-01-01T25:00:00Z", "2024-01-01T10:60:00Z", "2024-01-01T10:00:00+24:00", "2024-01-01Z",
        "2024-01-01T10:00:00 UTC", "\"2024-01-01T10:00:00Z\"", "24-01-01"}) {
    EXPECT_FALSE(DateTime::tryParseIso8601(text).has_value()) << text;
  }
  // parseIso8601 and the factory methods throw invalid_argument where tryParseIso8601 returns
  // nullopt; a millisecond of 1000 is out of range.
  EXPECT_THROW(DateTime::parseIso8601("2024-02-30"), std::invalid_argument);
  EXPECT_THROW(DateTime::utc(2024, 2, 30), std::invalid_argument);
  EXPECT_THROW(DateTime::utc(2024, 1, 1, 0, 0, 0, 1000), std::invalid_argument);
}

TEST_F(DateTimeTest, WrittenTextReadsBackAsTheSameValue) {
  for (const DateTime &value :
       {DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 456), DateTime::local(2024, 10, 27, 2, 30, 0, 1),
        DateTime::utc(1970, 1, 1), DateTime::local(2031, 12, 31, 23, 59, 59, 999, 999)}) {
    // The round trip must give back an equal value, including whether it is UTC or local.
    EXPECT_EQ(DateTime::parseIso8601(value.toIso8601()), value) << value.toIso8601();
  }
}

} // namespace
} // namespace lorvo_server

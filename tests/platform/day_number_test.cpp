// Day numbers, weeks and yyyymmdd text.
#include "platform/day_number.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/errors.h"

namespace qb {
namespace {

TEST(DayNumber, KnownDatesRoundTrip)
{
    // Day 0 is 1899-12-30. dayOfWeek runs 1 for Sunday to 7 for Saturday, so Monday 2024-01-01 is
    // 2. 1900-03-01 is 61: Jan 1 is 2, 31 days reach Feb 1 at 33, and 28 days (1900 is no leap
    // year) reach 61.
    struct Case
    {
        CalendarDate date;
        double day;
        int dayOfWeek;
    } cases[] = {
        {{1899, 12, 30}, 0, 7},
        {{1899, 12, 29}, -1, 6},
        {{1900, 1, 1}, 2, 2},
        {{1900, 3, 1}, 61, 5},
        {{2000, 2, 29}, 36585, 3},
        {{2024, 1, 1}, 45292, 2},
        {{1970, 1, 1}, 25569, 5},
        {{9999, 12, 31}, 2958465, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(dayNumberFromDate(c.date), c.day);
        EXPECT_EQ(dateFromDayNumber(c.day), c.date);
        // The fraction is the time of day and does not change the date.
        EXPECT_EQ(dateFromDayNumber(c.day + 0.75), c.date);
        EXPECT_EQ(dayOfWeek(c.day), c.dayOfWeek);
    }
}

TEST(DayNumber, EveryDayOfFourCenturiesRoundTrips)
{
    const double first = dayNumberFromDate(1800, 1, 1), last = dayNumberFromDate(2200, 12, 31);
    int expectedDow = dayOfWeek(first);
    // Each day from 1800 through 2200 is checked. expectedDow wraps 7 to 1 through % 7 + 1.
    for (double d = first; d <= last; ++d) {
        const CalendarDate date = dateFromDayNumber(d);
        ASSERT_TRUE(isValidDate(date.year, date.month, date.day)) << d;
        ASSERT_EQ(dayNumberFromDate(date), d);
        ASSERT_EQ(dayOfWeek(d), expectedDow);
        expectedDow = expectedDow % 7 + 1;
    }
}

TEST(DayNumber, TimeOfDay)
{
    // The time is kept to the millisecond.
    const double moment = dayNumberFromDateTime({2024, 1, 1}, {13, 45, 30, 250});
    EXPECT_EQ(dateFromDayNumber(moment), (CalendarDate{2024, 1, 1}));
    EXPECT_EQ(timeFromDayNumber(moment), (TimeOfDay{13, 45, 30, 250}));
    EXPECT_EQ(timeFromDayNumber(45292.0), (TimeOfDay{0, 0, 0, 0}));
    // Just before midnight stays on the same day.
    EXPECT_EQ(timeFromDayNumber(45292.0 + 86399999.6 / 86400000.0), (TimeOfDay{23, 59, 59, 999}));
}

// weekEnd returns the whole day number of the Saturday that closes the Sunday-to-Saturday week. A
// time of day in the input is dropped.
TEST(DayNumber, WeeksRunSundayToSaturday)
{
    struct Case
    {
        CalendarDate day;
        CalendarDate weekEnd;
    } cases[] = {
        {{2024, 1, 1}, {2024, 1, 6}},   // Monday
        {{2024, 1, 6}, {2024, 1, 6}},   // Saturday ends its own week
        {{2024, 1, 7}, {2024, 1, 13}},  // Sunday opens the next
        {{2023, 12, 31}, {2024, 1, 6}}, // a week across the year end
        {{2020, 12, 30}, {2021, 1, 2}},
        {{1899, 12, 30}, {1899, 12, 30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(yyyymmdd(dayNumberFromDate(c.day)));
        EXPECT_EQ(weekEnd(dayNumberFromDate(c.day)), dayNumberFromDate(c.weekEnd));
        EXPECT_EQ(weekEnd(dayNumberFromDate(c.day) + 0.5), dayNumberFromDate(c.weekEnd));
    }
}

TEST(DayNumber, YyyymmddText)
{
    EXPECT_EQ(yyyymmdd(45292), "20240101");
    // The fraction is truncated: 45292.9 still gives 20240101.
    EXPECT_EQ(yyyymmddNumber(45292.9), 20240101);
    EXPECT_EQ(parseYyyymmdd("20240101"), 45292);
    EXPECT_EQ(parseYyyymmdd("20000229"), 36585);
    // Only eight digits forming a real date parse. Wrong lengths, separators, 2023-02-29, month 13
    // and day 0 all give nullopt.
    for (const char *bad :
         {"", "2024011", "202401011", "2024-101", "20230229", "20241301", "20240100", "abcdefgh"})
        EXPECT_FALSE(parseYyyymmdd(bad).has_value()) << bad;
}

TEST(DayNumber, ANumberThatNamesNoDayIsRefused)
{
    // Years 1 to 9999 are valid, written as four zero-padded digits.
    const double first = dayNumberFromDate(1, 1, 1), last = dayNumberFromDate(9999, 12, 31);
    EXPECT_EQ(yyyymmdd(first), "00010101");
    EXPECT_EQ(yyyymmdd(last + 0.999), "99991231");
    // NaN, infinity, values far out of range and one day past either end each throw ConvertError
    // from all three functions.
    for (double day : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(),
                       -1.78e20,
                       3.4e38,
                       first - 1,
                       last + 1}) {
        EXPECT_THROW(dateFromDayNumber(day), ConvertError) << day;
        EXPECT_THROW(yyyymmdd(day), ConvertError) << day;
        EXPECT_THROW(weekEnd(day), ConvertError) << day;
    }
}

} // namespace
} // namespace qb

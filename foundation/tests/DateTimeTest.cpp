#include "foundation/QorDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return WallClock(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(DateTime, KnownValuesOfTheDayCount)
{
    EXPECT_DOUBLE_EQ(DateTimeToOle(at(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(DateTimeToOle(at(1900, 1, 1, 12)), 2.5);
    EXPECT_DOUBLE_EQ(DateTimeToOle(at(2007, 3, 5)), 39146.0);
    EXPECT_DOUBLE_EQ(DateTimeToOle(at(1899, 12, 29, 6)), -1.25);
    EXPECT_DOUBLE_EQ(DateTimeToOle(QDateTime()), 0.0);
    EXPECT_EQ(OleToDateTime(-1.25), at(1899, 12, 29, 6));
    EXPECT_EQ(OleToDateTime(39146.75), at(2007, 3, 5, 18));
}

// Run under TZ=Europe/Berlin and TZ=America/Santiago too (scripts/test): the first value does
// not exist on Berlin's clocks, the last not on Santiago's.
TEST(DateTime, RoundTripsToTheMillisecondAcrossDaylightSavingChanges)
{
    for (const QDateTime &v : {at(2024, 3, 31, 2, 30), at(2024, 10, 27, 2, 30, 15, 999), at(2060, 12, 31, 23, 59, 59, 999),
                               at(1753, 1, 1), at(2000, 2, 29, 0, 0, 0, 1), at(2024, 9, 8), at(2024, 9, 8, 0, 30)}) {
        EXPECT_EQ(OleToDateTime(DateTimeToOle(v)).toString(Qt::ISODateWithMs), v.toString(Qt::ISODateWithMs));
        EXPECT_EQ(OleToDateTime(DateTimeToOle(v)), v);
    }
    EXPECT_DOUBLE_EQ(DateTimeToOle(at(2024, 3, 31, 2, 30)), 45382.0 + 2.5 / 24.0);
    EXPECT_DOUBLE_EQ(DateTimeToOle(at(2024, 9, 8)), 45543.0);
    EXPECT_EQ(OleToDateTime(45543.0).time(), QTime(0, 0));
}

TEST(DateTime, ALocalValueKeepsItsCalendarFields)
{
    const QDateTime local(QDate(2024, 7, 1), QTime(9, 15), Qt::LocalTime);
    EXPECT_EQ(AsWallClock(local), at(2024, 7, 1, 9, 15));
    EXPECT_EQ(AsWallClock(local).timeSpec(), Qt::UTC);
    EXPECT_DOUBLE_EQ(DateTimeToOle(local), DateTimeToOle(at(2024, 7, 1, 9, 15)));
    EXPECT_EQ(WallClockNow().timeSpec(), Qt::UTC);
    EXPECT_EQ(WallClockNow().date(), QDate::currentDate());
}

TEST(DateTime, ReadingRoundsToTheMillisecondAndCarriesIntoTheNextDay)
{
    EXPECT_EQ(OleToDateTime(1.0 - 1e-10), at(1899, 12, 31));
    EXPECT_EQ(OleToDateTime(0.5 + 0.4 / 86400000.0), at(1899, 12, 30, 12));
}

TEST(DateTime, OnlyTheYearsOneTo9999AreAccepted)
{
    const double last = DateTimeToOle(at(9999, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(OleToDateTime(last), at(9999, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(OleToDateTime(DateTimeToOle(at(1, 1, 1))), at(1, 1, 1));
    for (const double refused : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 1e300, -1e7, 2958466.0, 2958465.9999999999, last + 0.9 / 86400000.0, -693594.0})
        EXPECT_FALSE(OleToDateTime(refused).isValid()) << refused;
    EXPECT_THROW(DateTimeToOle(at(10000, 1, 1)), std::out_of_range);
    EXPECT_THROW(DateTimeToOle(at(-1, 12, 31)), std::out_of_range);
    EXPECT_FALSE(IsDateTimeInRange(at(10000, 1, 1)));
    EXPECT_TRUE(IsDateTimeInRange(at(9999, 12, 31)));
}

TEST(DateTime, IsoTextsAreReadAsWritten)
{
    EXPECT_EQ(WallClockFromIso(u"2024-03-31 02:30:00"), at(2024, 3, 31, 2, 30));
    EXPECT_EQ(WallClockFromIso(u"2024-09-08T00:00"), at(2024, 9, 8));
    EXPECT_EQ(WallClockFromIso(u"2024-05-01 10:20:30.123456"), at(2024, 5, 1, 10, 20, 30, 123));
    EXPECT_EQ(WallClockFromIso(u"2024-05-01 10:20:30.5+02"), at(2024, 5, 1, 10, 20, 30, 500));
    EXPECT_EQ(WallClockFromIso(u"2024-05-01"), at(2024, 5, 1));
    for (const char16_t *bad : {u"", u"2024-02-30", u"2024-05-01 25:00", u"10000-01-01 00:00:00", u"infinity",
                                u"2024-05-01 10:20:30 BC", u"2024-05-01x"})
        EXPECT_FALSE(WallClockFromIso(bad).isValid()) << QString::fromUtf16(bad).toStdString();
}

// The database's plain texts read straight from their bytes give exactly the general reading's
// day count, for every day of the years at both ends of the range, around the epoch and in a
// leap year, at times with and without fractions and zone offsets.
TEST(DateTime, PlainIsoTextsGiveTheGeneralReadingsDayCount)
{
    const char *const times[] = {"", " 00:00:00", " 23:59:59", " 12:00:00.5", " 06:30:15.123456", " 23:59:59.9999",
                                 " 01:02:03.1", " 10:20:30.12+02", " 10:20:30-03:30", " 00:00:00.000001"};
    int checked = 0;
    for (const int year : {1, 2, 1899, 1900, 2000, 2024, 9998, 9999}) {
        for (QDate day(year, 1, 1); day.isValid() && day.year() == year; day = day.addDays(1)) {
            for (const char *time : times) {
                const QByteArray text = day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + time;
                double days = 0;
                ASSERT_TRUE(OleFromPlainIso(text.constData(), text.size(), days)) << text.constData();
                const double general = DateTimeToOle(WallClockFromIso(QString::fromLatin1(text)));
                ASSERT_EQ(std::memcmp(&days, &general, sizeof days), 0) << text.constData() << " " << days << " " << general;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 8 * 365 * 10);
    // Every other form is left to the general reading, the refused ones among them.
    for (const char *other : {"", "2024-02-30", "2023-02-29", "0000-01-01", "2024-13-01", "2024-00-10", "2024-05-01 24:00:00",
                              "2024-05-01 10:60:00", "2024-05-01 10:20:60", "10000-01-01 00:00:00", "infinity", "-infinity",
                              "2024-05-01 10:20:30 BC", "2024-05-01x", "2024-05-01T10:20:30", "2024-05-01 10:20",
                              "2024-05-01 10:20:30.", "2024-05-01 10:20:30Z", " 2024-05-01", "2024-5-01 10:20:30"}) {
        double days = 0;
        EXPECT_FALSE(OleFromPlainIso(other, qsizetype(std::strlen(other)), days)) << other;
    }
}

// The day count read back gives the value the calendar gives, to the millisecond, at both
// ends of the range and on either side of the epoch.
TEST(DateTime, ReadingADayCountGivesTheCalendarsValue)
{
    for (const int year : {1, 1899, 1900, 2024, 9999}) {
        for (QDate day(year, 1, 1); day.isValid() && day.year() == year; day = day.addDays(1)) {
            for (const QTime &time : {QTime(0, 0), QTime(6, 0), QTime(23, 59, 59, 999), QTime(12, 34, 56, 789)}) {
                const QDateTime value = WallClock(day, time);
                const QDateTime read = OleToDateTime(DateTimeToOle(value));
                ASSERT_EQ(read, value) << value.toString(Qt::ISODateWithMs).toStdString();
                ASSERT_EQ(read.date(), day);
                ASSERT_EQ(read.time(), time);
                ASSERT_EQ(read.timeSpec(), Qt::UTC);
            }
        }
    }
}

} // namespace

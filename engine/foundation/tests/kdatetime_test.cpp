#include "kdatetime.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdatetime_test {

namespace {

QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

const double kMs = 1.0 / 86400000.0;

TEST(KDateTime, DayNumbersToDateTimes)
{
    struct Case {
        double value;
        QDateTime expected;
    };
    const Case cases[] = {
        {0.0, dt(1899, 12, 30)},
        {1.0, dt(1899, 12, 31)},
        {2.75, dt(1900, 1, 1, 18)},
        {43831.5, dt(2020, 1, 1, 12)},
        {43831.0 + 0.49 * kMs, dt(2020, 1, 1)},
        {43831.0 + 0.51 * kMs, dt(2020, 1, 1, 0, 0, 0, 1)},
        // Rounds up to 24:00: the next day's midnight, not the same day's.
        {43831.0 + 0.9999999999, dt(2020, 1, 2)},
        // Before the epoch the fraction is the time of day of the day named by the whole part.
        {-1.25, dt(1899, 12, 29, 6)},
        {-18260.0, dt(1850, 1, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(doubleToDateTime(c.value), c.expected) << c.value;

    // Exactly half a millisecond goes to the even neighbour.
    EXPECT_EQ(milliSecondOf(0.5 / 86400000.0), 0);
    EXPECT_EQ(milliSecondOf(1.5 / 86400000.0), 2);
    EXPECT_EQ(hourOf(0.9999999999), 0);
}

TEST(KDateTime, DateTimesToDayNumbersRoundTrip)
{
    EXPECT_DOUBLE_EQ(dateTimeToDouble(dt(1900, 1, 1, 6)), 2.25);
    EXPECT_DOUBLE_EQ(dateTimeToDouble(dt(2020, 1, 1, 12)), 43831.5);
    EXPECT_DOUBLE_EQ(dateTimeToDouble(dt(1899, 12, 29, 6)), -1.25);
    EXPECT_EQ(dateToDays(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(daysToDate(-1), QDate(1899, 12, 29));
    EXPECT_DOUBLE_EQ(timeToDouble(QTime(18, 0)), 0.75);

    for (const QDateTime &d : {dt(1899, 12, 30, 0, 0, 0, 1), dt(1970, 6, 15, 23, 59, 59, 999),
                               dt(2107, 12, 31, 13, 14, 15, 16), dt(1800, 3, 1, 7, 8, 9, 10)})
        EXPECT_EQ(doubleToDateTime(dateTimeToDouble(d)), d) << d.toString(Qt::ISODateWithMs).toStdString();
}

TEST(KDateTime, FieldExtractors)
{
    const double v = dateTimeToDouble(dt(2021, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(yearOf(v), 2021);
    EXPECT_EQ(monthOf(v), 3);
    EXPECT_EQ(dayOf(v), 4);
    EXPECT_EQ(hourOf(v), 5);
    EXPECT_EQ(minuteOf(v), 6);
    EXPECT_EQ(secondOf(v), 7);
    EXPECT_EQ(milliSecondOf(v), 8);
    EXPECT_EQ(weekOf(dateTimeToDouble(dt(2021, 1, 3))), 53);
    EXPECT_EQ(weekOf(dateTimeToDouble(dt(2021, 1, 4))), 1);
}

TEST(KDateTime, NonNumbersGiveNoDate)
{
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_FALSE(doubleToDateTime(v).isValid()) << v;
        EXPECT_EQ(dateTimeToStr(v), QString()) << v;
        EXPECT_EQ(doubleToDosDateTime(v), 0u) << v;
    }
}

TEST(KDateTime, TextForms)
{
    EXPECT_EQ(dateTimeToStr(43831.0), QStringLiteral("2020-01-01"));
    EXPECT_EQ(dateTimeToStr(43831.5), QStringLiteral("2020-01-01 12:00:00"));
    EXPECT_EQ(dateTimeToStr(dt(2020, 1, 1), QStringLiteral("dd.MM.yyyy")), QStringLiteral("01.01.2020"));
    EXPECT_EQ(dateTimeToStr(dt(2020, 1, 1, 0, 0, 0, 1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
              QStringLiteral("2020-01-01 00:00:00.001"));

    struct Case {
        const char *text;
        QDateTime expected;
    };
    const Case cases[] = {
        {"2020-1-5", dt(2020, 1, 5)},
        {"2020-1-5 08:30:00", dt(2020, 1, 5, 8, 30)},
        {"2020-01-05 08:30:00", dt(2020, 1, 5, 8, 30)},
        {"2020-01-05T08:30:00", dt(2020, 1, 5, 8, 30)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(strToDateTime(QString::fromLatin1(c.text), QStringLiteral("yyyy-M-d hh:mm:ss")), c.expected)
            << c.text;
        EXPECT_DOUBLE_EQ(chsStrToDateTime(QString::fromLatin1(c.text)), dateTimeToDouble(c.expected)) << c.text;
    }
    for (const char *bad : {"", "not a date", "2020-13-45", "2020-02-30 25:61:00"}) {
        EXPECT_FALSE(strToDateTime(QString::fromLatin1(bad), QStringLiteral("yyyy-M-d hh:mm:ss")).isValid()) << bad;
        EXPECT_EQ(chsStrToDateTime(QString::fromLatin1(bad)), 0.0) << bad;
    }
}

TEST(KDateTime, MillisecondTolerance)
{
    struct Case {
        double a, b;
        int cmp;
    };
    const Case cases[] = {
        {100.0, 100.0 + 0.9 * kMs, 0},
        {100.0, 100.0 + 1.1 * kMs, -1},
        {100.0 + 1.1 * kMs, 100.0, 1},
        {-5.0, 5.0, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareDateTime(c.a, c.b), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(sameDateTime(c.a, c.b), c.cmp == 0) << c.a << " " << c.b;
    }
    EXPECT_EQ(compareDateTime(dt(2020, 1, 1), dt(2020, 1, 1)), 0);
    EXPECT_EQ(compareDateTime(dt(2020, 1, 1), dt(2020, 1, 1, 0, 0, 0, 1)), -1);
    EXPECT_EQ(compareDateTime(dt(2020, 1, 2), dt(2020, 1, 1)), 1);
}

TEST(KDateTime, PackedDosDateTime)
{
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(1979, 12, 31, 23, 59, 59))), 0u);
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(2108, 1, 1))), 0u);
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(1980, 1, 1))), 0x00210000u);
    const uint32_t packed = doubleToDosDateTime(dateTimeToDouble(dt(2023, 7, 14, 15, 42, 37)));
    EXPECT_EQ(packed, (43u << 25) | (7u << 21) | (14u << 16) | (15u << 11) | (42u << 5) | 18u);
    EXPECT_EQ(doubleToDateTime(dosDateTimeToDouble(packed)), dt(2023, 7, 14, 15, 42, 36));
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(2107, 12, 31, 23, 59, 58))) >> 25, 127u);
    // A zeroed or corrupt entry reads without failing.
    EXPECT_EQ(dosDateTimeToDouble(0), 0.0);
    EXPECT_EQ(dosDateTimeToDouble(0xFFFFFFFFu), 0.0);
}

// Local times the clocks skip (daylight saving begins) give the first local time after the gap.
TEST(KDateTime, WallTimesInADaylightSavingGapMoveToItsEnd)
{
    const char *previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    struct Case {
        const char *zone;
        QDate date;
        double hours;
        QTime expected;
    };
    const Case cases[] = {
        {"Europe/Berlin", QDate(2021, 3, 28), 2.5, QTime(3, 0)},
        {"Europe/Berlin", QDate(2021, 3, 28), 2.0, QTime(3, 0)},
        // A midnight that does not exist, and a gap of half an hour.
        {"America/Sao_Paulo", QDate(2018, 11, 4), 0.0, QTime(1, 0)},
        {"Australia/Lord_Howe", QDate(2021, 10, 3), 2.25, QTime(2, 30)},
    };
    for (const Case &c : cases) {
        setenv("TZ", c.zone, 1);
        tzset();
        const double day = dateToDays(c.date) + c.hours / 24.0;
        const QDateTime got = doubleToDateTime(day);
        EXPECT_TRUE(got.isValid()) << c.zone;
        EXPECT_EQ(got.date(), c.date) << c.zone;
        EXPECT_EQ(got.time(), c.expected) << c.zone;
        EXPECT_EQ(yearOf(day), c.date.year()) << c.zone;
        EXPECT_EQ(dayOf(day), c.date.day()) << c.zone;
        // Times beside the gap keep their value.
        EXPECT_EQ(doubleToDateTime(dateToDays(c.date) + 4.0 / 24.0).time(), QTime(4, 0)) << c.zone;
    }
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace

} // namespace kdatetime_test

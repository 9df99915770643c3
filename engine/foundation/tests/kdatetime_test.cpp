/*
 * Checks day numbers, whose whole part counts days from 30 December 1899 and whose fraction is the
 * time of day, in their conversions to date-times, texts and the packed DOS form. Most tests
 * compare tables of hand-written values in the zone the process happens to run in. The last one
 * repeats the conversions in several time zones by starting this test binary again with TZ set,
 * once for each zone, and reading only the child's exit status.
 */
#include "kdatetime.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdatetime_test {

namespace {

// Expected values are built with wallClock and not as Qt::LocalTime, because a local date-time at
// an hour the clocks skip is not valid, as expectZoneInForce shows.
QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return wallClock(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// One millisecond as a fraction of a day of 86,400,000 milliseconds.
const double kMs = 1.0 / 86400000.0;

TEST(KDateTime, DayNumbersToDateTimes)
{
    struct Case {
        double value;
        QDateTime expected;
    };
    // The fraction is rounded to the nearest millisecond, hence the pair at 0.49 and 0.51. The
    // value -1.25 is 29 December at 06:00: day -1, then a quarter of a day forward. Plain addition
    // to the epoch would give 28 December at 18:00.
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
    // The value lies about 9 microseconds before midnight. The extractor works on the rounded
    // time, which is 00:00 of the next day, so the hour is 0 and not 23.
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

    // A millisecond is about 1.2e-8 of a day, while doubles near 76000, the day numbers of 2107,
    // lie about 1.5e-11 apart. The milliseconds therefore survive the round trip exactly.
    for (const QDateTime &d : {dt(1899, 12, 30, 0, 0, 0, 1), dt(1970, 6, 15, 23, 59, 59, 999),
                               dt(2107, 12, 31, 13, 14, 15, 16), dt(1800, 3, 1, 7, 8, 9, 10)})
        EXPECT_EQ(doubleToDateTime(dateTimeToDouble(d)), d) << d.toString(Qt::ISODateWithMs).toStdString();
}

TEST(KDateTime, FieldExtractors)
{
    // Each field has a different value, so an extractor that returned the wrong field would show.
    const double v = dateTimeToDouble(dt(2021, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(yearOf(v), 2021);
    EXPECT_EQ(monthOf(v), 3);
    EXPECT_EQ(dayOf(v), 4);
    EXPECT_EQ(hourOf(v), 5);
    EXPECT_EQ(minuteOf(v), 6);
    EXPECT_EQ(secondOf(v), 7);
    EXPECT_EQ(milliSecondOf(v), 8);
    // Weeks follow ISO 8601: 3 January 2021 is a Sunday and still belongs to week 53 of 2020, and
    // week 1 starts on the Monday after it.
    EXPECT_EQ(weekOf(dateTimeToDouble(dt(2021, 1, 3))), 53);
    EXPECT_EQ(weekOf(dateTimeToDouble(dt(2021, 1, 4))), 1);
}

TEST(KDateTime, NonNumbersGiveNoDate)
{
    // 1e300 is finite, but its day count fits no 64-bit integer, so it has to be refused before
    // any conversion to one.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        EXPECT_FALSE(doubleToDateTime(v).isValid()) << v;
        EXPECT_EQ(dateTimeToStr(v), QString()) << v;
        EXPECT_EQ(doubleToDosDateTime(v), 0u) << v;
    }
}

TEST(KDateTime, TextForms)
{
    // At midnight only the date is written. The overload with a format, below, follows that format
    // even at midnight.
    EXPECT_EQ(dateTimeToStr(43831.0), QStringLiteral("2020-01-01"));
    EXPECT_EQ(dateTimeToStr(43831.5), QStringLiteral("2020-01-01 12:00:00"));
    EXPECT_EQ(dateTimeToStr(dt(2020, 1, 1), QStringLiteral("dd.MM.yyyy")), QStringLiteral("01.01.2020"));
    EXPECT_EQ(dateTimeToStr(dt(2020, 1, 1, 0, 0, 0, 1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
              QStringLiteral("2020-01-01 00:00:00.001"));

    struct Case {
        const char *text;
        QDateTime expected;
    };
    // Both readers accept more than the format spells: a date alone, two-digit months and days,
    // and the T separator.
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
    // The two readers report failure differently: one returns an invalid date-time, the other 0.0,
    // which is also the day number of 30 December 1899.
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
    // Day numbers less than a millisecond apart count as equal, and sameDateTime has to agree with
    // a comparison result of 0.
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
    // The packed year has seven bits counted from 1980, so it reaches from 1980 to 2107. A date on
    // either side of that range gives 0.
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(1979, 12, 31, 23, 59, 59))), 0u);
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(2108, 1, 1))), 0u);
    // Year 0, month 1 at bit 21 and day 1 at bit 16 make 0x00210000.
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(1980, 1, 1))), 0x00210000u);
    const uint32_t packed = doubleToDosDateTime(dateTimeToDouble(dt(2023, 7, 14, 15, 42, 37)));
    // The year is 2023 - 1980 = 43. Seconds are stored in units of two, so 37 becomes 18 and reads
    // back as 36 in the next check.
    EXPECT_EQ(packed, (43u << 25) | (7u << 21) | (14u << 16) | (15u << 11) | (42u << 5) | 18u);
    EXPECT_EQ(doubleToDateTime(dosDateTimeToDouble(packed)), dt(2023, 7, 14, 15, 42, 36));
    EXPECT_EQ(doubleToDosDateTime(dateTimeToDouble(dt(2107, 12, 31, 23, 59, 58))) >> 25, 127u);
    // A zeroed or corrupt entry reads without failing.
    EXPECT_EQ(dosDateTimeToDouble(0), 0.0);
    // With all bits set the month field is 15, which is no date.
    EXPECT_EQ(dosDateTimeToDouble(0xFFFFFFFFu), 0.0);
}

// Set in the child processes that run the zone checks below.
constexpr const char *kZoneChild = "KDATETIME_TEST_ZONE_CHILD";

struct ZoneCase {
    const char *zone;
    // A wall time the clocks skip and one they pass twice.
    QDateTime gap, overlap;
};

const ZoneCase kZoneCases[] = {
    {"America/New_York", dt(2020, 3, 8, 2, 30), dt(2020, 11, 1, 1, 30)},
    {"Asia/Shanghai", dt(1990, 4, 15, 2, 15), dt(1990, 9, 16, 1, 30)},
    {"Europe/Berlin", dt(2021, 3, 28, 2, 30), dt(2021, 10, 31, 2, 30)},
    // A midnight that does not exist: a date-only text.
    {"America/Sao_Paulo", dt(2018, 11, 4), dt(2019, 2, 16, 23, 30)},
};

// The zone named by TZ is in force and changes its offset on both days.
void expectZoneInForce(const ZoneCase &c)
{
    // The offsets are taken at noon on the days before and after, well clear of the change itself.
    // If TZ were ignored they could be equal, and the wall time checks would pass without testing
    // anything.
    for (const QDate &day : {c.gap.date(), c.overlap.date()}) {
        const int before = QDateTime(day.addDays(-1), QTime(12, 0), Qt::LocalTime).offsetFromUtc();
        const int after = QDateTime(day.addDays(1), QTime(12, 0), Qt::LocalTime).offsetFromUtc();
        EXPECT_NE(before, after) << c.zone << " " << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_FALSE(QDateTime(c.gap.date(), c.gap.time(), Qt::LocalTime).isValid()) << c.zone;
}

void checkWallTime(const char *zone, const QDateTime &wall)
{
    const QString where = QStringLiteral("%1 %2").arg(QString::fromLatin1(zone), wall.toString(Qt::ISODate));
    const QTime t = wall.time();
    // The expected number is worked out from the calendar date and the seconds of the day, with no
    // zone involved. Milliseconds are dropped because the texts below carry whole seconds.
    const double number = dateToDays(wall.date()) + (t.msecsSinceStartOfDay() / 1000) / 86400.0;
    // dateTimeToStr leaves out the time at midnight, so the expected text does the same.
    const QString text = wall.toString(t == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    EXPECT_EQ(chsStrToDateTime(text), number) << where.toStdString();
    EXPECT_EQ(chsStrToDateTime(wall.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"))), number) << where.toStdString();
    EXPECT_EQ(dateTimeToStr(number).toStdString(), text.toStdString()) << where.toStdString();
    const QDateTime back = doubleToDateTime(number);
    // Date and time are compared separately and as text, so a failure prints both readably.
    EXPECT_EQ(back.date().toString(Qt::ISODate).toStdString(), wall.date().toString(Qt::ISODate).toStdString()) << where.toStdString();
    EXPECT_EQ(back.time().toString().toStdString(), t.toString().toStdString()) << where.toStdString();
    EXPECT_EQ(dateTimeToDouble(back), number) << where.toStdString();
    EXPECT_EQ(hourOf(number), t.hour()) << where.toStdString();
    EXPECT_EQ(dayOf(number), wall.date().day()) << where.toStdString();
    // A local Qt date-time of that wall time, as callers make them, counts by its fields.
    EXPECT_EQ(dateTimeToDouble(QDateTime(wall.date(), t, Qt::LocalTime)), number) << where.toStdString();
}

// Day numbers and their texts are calendar arithmetic: no zone's clock changes move them. Each
// zone runs in a child process of its own, as TZ is read once per process.
TEST(KDateTime, DayNumbersIgnoreDaylightSaving)
{
    // The same test body serves parent and child. The variable marks the child, which checks its
    // own zone and returns before the loop that forks; without that return each child would start
    // further children.
    if (const char *zone = std::getenv(kZoneChild)) {
        for (const ZoneCase &c : kZoneCases) {
            if (std::strcmp(c.zone, zone) != 0)
                continue;
            expectZoneInForce(c);
            // Each wall time is checked together with the last second of its day, which lies after
            // the change in the zones that change during the early hours.
            for (const QDateTime &wall : {c.gap, c.overlap})
                for (const QDateTime &w : {wall, dt(wall.date().year(), wall.date().month(), wall.date().day(), 23, 59, 59)})
                    checkWallTime(zone, w);
        }
        return;
    }
    for (const ZoneCase &c : kZoneCases) {
        ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(c.zone)))
            << c.zone << ": the time zone data (tzdata) is not installed";
        // The child replaces itself with a fresh run of this binary, so TZ is read anew, and its
        // setenv calls leave the parent's environment alone. The filter spells out this test's
        // name, so the two have to change together.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("TZ", c.zone, 1);
            setenv(kZoneChild, c.zone, 1);
            execl("/proc/self/exe", "kdatetime-zone-child", "--gtest_filter=KDateTime.DayNumbersIgnoreDaylightSaving",
                  static_cast<char *>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers copied from the parent,
            // and the status 127 makes the parent's check fail.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // gtest exits with 0 only when the child's checks passed. A child ended by a signal counts
        // as a failure too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.zone;
    }
}

} // namespace

} // namespace kdatetime_test

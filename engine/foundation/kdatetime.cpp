#include "kdatetime.h"

#include "knumeric.h"

#include <cmath>

namespace {

// 1899-12-30.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);
constexpr qint64 kMsPerDay = 86400000;
constexpr double kOneMs = 1.0 / 86400000.0;
// Beyond an int of days the number is no date (and truncation would overflow).
constexpr double kMaxDays = 2147483647.0;

// Splits a day number into its day count and the milliseconds of its time of day. Before the
// epoch the fraction is read by its magnitude, so -1.25 is 1899-12-29 06:00, the mirror of
// dateTimeToDouble. A time that rounds up to 24:00 becomes midnight of the next day.
bool splitDayNumber(double value, QDate &date, int &ms)
{
    if (!std::isfinite(value) || std::fabs(value) >= kMaxDays)
        return false;
    const double whole = std::trunc(value);
    qint64 msOfDay = iround(std::fabs(value - whole) * double(kMsPerDay)); // no figure summed: the time of a day
    qint64 days = static_cast<qint64>(whole);
    date = kEpoch.addDays(days);
    if (msOfDay >= kMsPerDay) {
        msOfDay -= kMsPerDay;
        date = date.addDays(1);
    }
    ms = static_cast<int>(msOfDay);
    return date.isValid();
}

QTime msToTime(int ms)
{
    const int s = ms / 1000;
    const int m = s / 60;
    return QTime(m / 60, m % 60, s % 60, ms % 1000);
}

QDate dateOf(double value)
{
    QDate date;
    int ms = 0;
    return splitDayNumber(value, date, ms) ? date : QDate();
}

} // namespace

QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime doubleToDateTime(double value)
{
    QDate date;
    int ms = 0;
    if (!splitDayNumber(value, date, ms))
        return QDateTime();
    return wallClock(date, msToTime(ms));
}

double dateTimeToDouble(const QDateTime &dateTime)
{
    // Only the fields count: a local time that the clocks skip is invalid to Qt but still holds
    // its date and time.
    if (!dateTime.date().isValid())
        return 0.0;
    const int days = dateToDays(dateTime.date());
    const double t = timeToDouble(dateTime.time());
    return days >= 0 ? days + t : days - t;
}

QDate daysToDate(int days)
{
    return kEpoch.addDays(days);
}

int dateToDays(const QDate &date)
{
    // An invalid date counts as the epoch.
    return static_cast<int>(kEpoch.daysTo(date));
}

QTime doubleToTime(double value)
{
    QDate date;
    int ms = 0;
    if (!splitDayNumber(value, date, ms))
        return QTime();
    return msToTime(ms);
}

double timeToDouble(const QTime &time)
{
    if (!time.isValid())
        return 0.0;
    return (time.hour() * 3600000.0 + time.minute() * 60000.0 + time.second() * 1000.0 + time.msec())
           / double(kMsPerDay);
}

int yearOf(double value) { return dateOf(value).year(); }
int monthOf(double value) { return dateOf(value).month(); }
int dayOf(double value) { return dateOf(value).day(); }
int weekOf(double value) { return dateOf(value).weekNumber(); }
int hourOf(double value) { return doubleToTime(value).hour(); }
int minuteOf(double value) { return doubleToTime(value).minute(); }
int secondOf(double value) { return doubleToTime(value).second(); }
int milliSecondOf(double value) { return doubleToTime(value).msec(); }

QString dateTimeToStr(const QDateTime &dateTime, const QString &format)
{
    if (dateTime.isValid() && dateTime.time() == QTime(0, 0)) {
        const int blank = format.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            return dateTime.toString(format.left(blank));
    }
    return dateTime.toString(format);
}

QString dateTimeToStr(double value)
{
    return dateTimeToStr(doubleToDateTime(value), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

namespace {
// Qt reads a text without zone as local time, which refuses the wall times a daylight-saving
// change skips; read as UTC, every wall time exists.
QDateTime readAsWallClock(const QString &text, const QString &format)
{
    QDateTime result = QDateTime::fromString(text + QStringLiteral(" UTC"), format + QStringLiteral(" t"));
    if (!result.isValid())
        result = QDateTime::fromString(text, format);
    return result.isValid() ? wallClock(result.date(), result.time()) : result;
}

QDateTime readIsoAsWallClock(const QString &text)
{
    QDateTime result = QDateTime::fromString(text, Qt::ISODate);
    // "Z" after a text with its own offset would replace that offset.
    if (!result.isValid() || result.timeSpec() == Qt::LocalTime) {
        const QDateTime utc = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODate);
        if (utc.isValid())
            result = utc;
    }
    return result.isValid() ? wallClock(result.date(), result.time()) : result;
}
} // namespace

QDateTime strToDateTime(const QString &text, const QString &format)
{
    QString fmt = format;
    const int blank = format.indexOf(QLatin1Char(' '));
    if (blank >= 0 && !text.contains(QLatin1Char(' ')))
        fmt = format.left(blank);
    QDateTime result = readAsWallClock(text, fmt);
    if (!result.isValid())
        result = readIsoAsWallClock(text);
    return result;
}

double chsStrToDateTime(const QString &text)
{
    // Unreadable text gives the epoch, 0.
    return dateTimeToDouble(strToDateTime(text, QStringLiteral("yyyy-M-d hh:mm:ss")));
}

bool chsStrToDateTimeChecked(const QString &text, double &value)
{
    const QDateTime read = strToDateTime(text, QStringLiteral("yyyy-M-d hh:mm:ss"));
    if (!read.isValid())
        return false;
    value = dateTimeToDouble(read);
    return true;
}

bool sameDateTime(double a, double b)
{
    return std::fabs(a - b) < kOneMs; // no figure summed: a tolerance comparison
}

int compareDateTime(double a, double b)
{
    if (std::fabs(a - b) < kOneMs) // no figure summed: a tolerance comparison
        return 0;
    return a < b ? -1 : 1;
}

int compareDateTime(const QDateTime &a, const QDateTime &b)
{
    // By the fields, as the day numbers compare: no zone moves either side.
    const QDateTime x = wallClock(a.date(), a.time());
    const QDateTime y = wallClock(b.date(), b.time());
    if (x == y)
        return 0;
    return x < y ? -1 : 1;
}

double dosDateTimeToDouble(uint32_t dosDateTime)
{
    const QDate date(int(dosDateTime >> 25) + 1980, int((dosDateTime >> 21) & 0x0F),
                     int((dosDateTime >> 16) & 0x1F));
    const QTime time(int((dosDateTime >> 11) & 0x1F), int((dosDateTime >> 5) & 0x3F),
                     int(dosDateTime & 0x1F) * 2);
    // Fields out of range (a zeroed entry, a corrupt archive) count as nothing.
    return (date.isValid() ? dateToDays(date) : 0) + timeToDouble(time);
}

uint32_t doubleToDosDateTime(double value)
{
    QDate date;
    int ms = 0;
    if (!splitDayNumber(value, date, ms) || date.year() < 1980 || date.year() > 2107)
        return 0;
    const QTime time = msToTime(ms);
    return (uint32_t(date.year() - 1980) << 25) | (uint32_t(date.month()) << 21)
           | (uint32_t(date.day()) << 16) | (uint32_t(time.hour()) << 11)
           | (uint32_t(time.minute()) << 5) | uint32_t(time.second() / 2);
}

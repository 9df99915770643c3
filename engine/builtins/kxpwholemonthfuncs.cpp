/*
 * Splits a date span at statistics-day boundaries and counts the pieces. The days before and the
 * days after are each found by building a boundary date near one end of the span and measuring to
 * it; wholeMonthBetween then trims both counts off the span and counts months in what remains.
 * Spans too short to hold a boundary are given whole to one of the two sides, so no day is counted
 * twice. The function classes at the end convert the parameters and pass one of these three rules
 * to executeRule.
 */
#include "kxpwholemonthfuncs.h"
#include "kdatetime.h"
#include "kxpdata.h"
#include "kxpexception.h"

namespace {

// A 64-bit constant, which makes the product in instant 64-bit too: 45000 days are already
// 3888000000000 ms, far beyond 32 bits.
constexpr qint64 kMsPerDay = 86400000;

// Ordering key of a local date-time: milliseconds from day 0 on the local calendar. Day
// numbers before day 0 do not order by their value, so full date-times are compared by this.
qint64 instant(const QDateTime &value)
{
    // An invalid date-time orders as day 0 instead of failing.
    if (!value.isValid())
        return 0;
    return dateToDays(value.date()) * kMsPerDay + value.time().msecsSinceStartOfDay();
}

bool earlier(const QDateTime &a, const QDateTime &b) { return instant(a) < instant(b); }

int32_t calendarDays(const QDateTime &from, const QDateTime &to)
{
    // Time of day plays no part, and the start day is not counted: from the 3rd to the 8th gives
    // 5. Callers that want both end days add 1.
    return dateToDays(to.date()) - dateToDays(from.date());
}

QDateTime addMonths(const QDateTime &value, int months)
{
    // QDate clamps to the end of a shorter month, so January 31 plus one month is the last day of
    // February. The time of day is carried over.
    return wallClock(value.date().addMonths(months), value.time());
}

QDateTime addDays(const QDateTime &value, int days)
{
    return wallClock(value.date().addDays(days), value.time());
}

// Midnight of (year, 1, day) moved by months.
QDateTime januaryDayPlusMonths(int year, int day, int months)
{
    // January has 31 days, so a day from 1 to 31 is valid before the move; a shorter target month
    // then clamps it. Day 0 would give an invalid date.
    return wallClock(QDate(year, 1, day).addMonths(months), QTime(0, 0));
}

void checkStatDay(int32_t statDay)
{
    if (statDay < 1 || statDay > 31)
        kxpError(getKXPi18nStr("Date overflow (to between 1 and 31)"), -1);
}

void checkOrder(const QDateTime &start, const QDateTime &end)
{
    // Equal ends pass. The time counts as well, so an end earlier on the same day is refused.
    if (earlier(end, start))
        kxpError(getKXPi18nStr("Error in start and end date"), -1);
}

} // namespace

bool isLessThanWholeMonth(const QDateTime &start, const QDateTime &end)
{
    // Both end days belong to the span, hence the day taken off: from January 10 a whole month is
    // reached on February 9, and an end on February 8 is still short.
    return instant(end) < instant(addMonths(start, 1)) - kMsPerDay;
}

bool containsStatDay(const QDateTime &start, const QDateTime &end, int32_t statDay)
{
    const int s = start.date().day();
    const int e = end.date().day();
    // Both ends lie in one month, so the boundary must fall strictly between the two day numbers.
    if (s < e)
        return s < statDay && statDay < e;
    // The span runs over a month end: from the 25th to the 5th, the 28th and the 3rd are inside
    // while the 10th is not.
    if (s > e)
        return statDay > s || statDay < e;
    // In a span shorter than a month, equal day numbers mean a single date, which has nothing
    // strictly inside.
    return false;
}

int32_t daysBeforeWholeMonth(const QDateTime &start, const QDateTime &end, int32_t statDay)
{
    checkStatDay(statDay);
    checkOrder(start, end);
    // Without a boundary inside, the whole span goes to one side. From March 3 to 8 with
    // statistics day 15 this gives 6 and daysAfterWholeMonth gives 0; with day 1 the two swap.
    if (isLessThanWholeMonth(start, end) && !containsStatDay(start, end, statDay))
        return start.date().day() < statDay ? calendarDays(start, end) + 1 : 0;
    QDateTime x = januaryDayPlusMonths(start.date().year(), statDay, start.date().month() - 1);
    // The boundary in the start's own month may already be past: with day 5 and a start on March
    // 10, March 5 becomes April 5, giving 26 days.
    if (earlier(x, start))
        x = addMonths(x, 1);
    // A month shorter than the statistics day has its boundary on the next month's first day.
    if (x.date().day() < statDay)
        x = addDays(x, 1);
    return calendarDays(start, x);
}

int32_t daysAfterWholeMonth(const QDateTime &start, const QDateTime &end, int32_t statDay)
{
    checkStatDay(statDay);
    checkOrder(start, end);
    if (isLessThanWholeMonth(start, end) && !containsStatDay(start, end, statDay))
        return statDay > start.date().day() ? 0 : calendarDays(start, end) + 1;
    const QDate endDate = end.date();
    // Statistical and calendar months coincide here. The case must be taken before the general
    // path, where statDay - 1 would be day 0.
    if (statDay == 1)
        return endDate.day() == endDate.daysInMonth() ? 0 : endDate.day();
    // The last day of the last whole statistical month; unlike the first boundary it is not
    // moved forward in a month shorter than the statistics day.
    QDateTime y = januaryDayPlusMonths(endDate.year(), statDay - 1, endDate.month() - 1);
    // With day 16 and an end on March 20, March 15 gives 5 days. For an end on March 10 that date
    // is still ahead, so February 15 is used.
    if (earlier(end, y))
        y = addMonths(y, -1);
    return calendarDays(y, end);
}

int32_t wholeMonthBetween(const QDateTime &start, const QDateTime &end, int32_t statDay)
{
    checkStatDay(statDay);
    // The end-before-start check is reached through this call. The result is the first day of the
    // first whole month, just as b below is the last day of the last one.
    const QDateTime a = addDays(start, daysBeforeWholeMonth(start, end, statDay));
    const QDateTime b = addDays(end, -daysAfterWholeMonth(start, end, statDay));
    // The trimmed ends have crossed, so no whole month fits: March 10 to 20 with day 15 leaves
    // March 15 and March 14.
    if (earlier(b, a))
        return 0;
    const QDate da = a.date();
    const QDate db = b.date();
    const int32_t months = (db.year() - da.year()) * 12 + (db.month() - da.month());
    // January 15 to April 14 gives 3 by month numbers alone. When the first whole month starts on
    // the 1st, the last one ends within its own calendar month, so January 1 to March 31 gives 2
    // and needs one more.
    return months + (da.day() == 1 && earlier(a, b) ? 1 : 0);
}

// Family base

uint8_t CKXPWholeMonthCustomFunc::resultDataType() { return edtInteger; }

QString CKXPWholeMonthCustomFunc::paramProposal()
{
    return QStringLiteral("startDate: DateTime, endDate: DateTime, statDay: Integer");
}

int32_t CKXPWholeMonthCustomFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtDateTime, edtDateTime, edtInteger};
    return doMatchParams(wanted, 3, count, params);
}

void CKXPWholeMonthCustomFunc::executeRule(IKXPNodeList *params, CKXPCustomData *result, Rule rule)
{
    const QDateTime start = doubleToDateTime(param(params, 0)->asFloat());
    const QDateTime end = doubleToDateTime(param(params, 1)->asFloat());
    // When rule raises, setAsInteger is not reached and the exception passes to the caller.
    result->setAsInteger(rule(start, end, param(params, 2)->asInteger()));
}

// Function is passed as a Rule pointer, so it must have exactly that signature.
#define K_WHOLE_MONTH(Class, Name, Description, Function)                                          \
    QString Class::name() { return QStringLiteral(Name); }                                         \
    QString Class::description() { return getKXPi18nStr(Description); }                            \
    void Class::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)                   \
    {                                                                                              \
        executeRule(params, result, Function);                                                     \
    }

K_WHOLE_MONTH(CKXPDaysBeforeWholeMonthFunc, "DaysBeforeWholeMonth", "Less than a few days ago period statistics",
              daysBeforeWholeMonth)
K_WHOLE_MONTH(CKXPDaysAfterWholeMonthFunc, "DaysAfterWholeMonth",
              "A few days after less than month statistics section", daysAfterWholeMonth)
K_WHOLE_MONTH(CKXPWholeMonthBetweenFunc, "WholeMonthBetween", "Number of statistical term", wholeMonthBetween)

K_REGISTER_BUILTIN(CKXPWholeMonthCustomFunc)
K_REGISTER_BUILTIN(CKXPDaysBeforeWholeMonthFunc)
K_REGISTER_BUILTIN(CKXPDaysAfterWholeMonthFunc)
K_REGISTER_BUILTIN(CKXPWholeMonthBetweenFunc)

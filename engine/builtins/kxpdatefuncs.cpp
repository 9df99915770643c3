/*
 * Evaluates date functions on date-times held as floating-point day numbers, with whole days
 * before the point and the time of day after it. For a call, matchParamObj rates the parameter
 * types, while doExecute reads the nodes through param, computes on a QDateTime or QDate and
 * writes the outcome into the CKXPCustomData. Macros generate many of the bodies; the shift and
 * span families instead pass a small lambda to the shared executeShift or executeSpan, which do
 * the reading and writing. The helpers at the top compute on the local calendar and clock. The
 * registrations at the end cover the family bases as well as the callable functions.
 */
#include "kxpdatefuncs.h"
#include "kdatetime.h"
#include "kxpdata.h"
#include "kxpparserinterfaces.h"
#include <cmath>

namespace {

// 24 * 60 * 60 * 1000. The 64-bit type matters: a present-day day number such as 45000 times this
// value is far beyond 32 bits.
constexpr qint64 kMsPerDay = 86400000;

// Milliseconds from day 0 to the instant, counted on the local calendar and clock so that no
// daylight-saving shift enters a span. A date-time that names no date counts as day 0.
qint64 localMsecs(const QDateTime &value)
{
    // Without this test an invalid value would feed an invalid date and time into the sum below.
    if (!value.isValid())
        return 0;
    // Day 2 at 01:00 gives 2 * 86400000 + 3600000 = 176400000.
    return dateToDays(value.date()) * kMsPerDay + value.time().msecsSinceStartOfDay();
}

// Counts the midnights crossed and ignores the time of day: from 23:59 to 00:01 the next morning
// is 1, and from 00:01 to 23:59 on one day is 0. The count is negative when "to" lies on an
// earlier date than "from".
qint64 calendarDays(const QDateTime &from, const QDateTime &to)
{
    // An invalid side counts as day 0, the same rule as in localMsecs, so the day-based and the
    // millisecond-based spans agree on such input.
    const qint64 a = from.isValid() ? dateToDays(from.date()) : 0;
    const qint64 b = to.isValid() ? dateToDays(to.date()) : 0;
    return b - a;
}

// The date-time moved by a number of milliseconds, on the local calendar and clock.
QDateTime addLocalMsecs(const QDateTime &value, qint64 ms)
{
    // An invalid date-time comes back as it is; there is no date to move.
    if (!value.isValid())
        return value;
    // Measured from midnight of the starting date, so the sum may be negative or run past one day.
    // It is split below into whole days and a time within the day.
    const qint64 total = value.time().msecsSinceStartOfDay() + ms;
    qint64 days = total / kMsPerDay;
    qint64 rest = total % kMsPerDay;
    // C++ division rounds toward zero, so going back past midnight leaves a negative rest, which
    // QTime cannot take. Example: 01:00 less two hours is 3600000 - 7200000 = -3600000, giving
    // days 0 and rest -3600000.
    if (rest < 0) {
        // The example becomes 82800000, which is 23:00.
        rest += kMsPerDay;
        // Borrowing a day for the rest must go with taking one off the date; here days becomes -1,
        // so the result is 23:00 on the day before.
        --days;
    }
    // The rest now lies in 0 to 86399999, so the narrowing to int loses nothing.
    return wallClock(value.date().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// Day number of a calendar date at midnight; 0 for a combination that names no date.
double dayNumber(int year, int month, int day)
{
    // QDate does not roll over: 30 February is an invalid date, not 1 or 2 March.
    return dateToDays(QDate(year, month, day));
}

// Expected parameter types in call order, one byte per parameter. The matching code passes sizeof
// of these arrays as the parameter count, so the element type must stay one byte wide.
const uint8_t kDateInteger[] = {edtDateTime, edtInteger};
const uint8_t kDateDate[] = {edtDateTime, edtDateTime};
const uint8_t kIntegerInteger[] = {edtInteger, edtInteger};
const uint8_t kThreeIntegers[] = {edtInteger, edtInteger, edtInteger};
const uint8_t kStringDate[] = {edtString, edtDateTime};

} // namespace

// Family root

QString CKXPDateTimeCustomFunc::catalog() { return getKXPi18nStr(KXPCatalog::DateTimeFunctions); }
// Default for the family. The shift functions inherit it, while the span functions replace it with
// Integer.
uint8_t CKXPDateTimeCustomFunc::resultDataType() { return edtDateTime; }
QString CKXPDateTimeCustomFunc::paramProposal() { return QStringLiteral("value: DateTime"); }
// The root itself accepts no call, whatever the parameters; usable functions get their matching
// from an override.
int32_t CKXPDateTimeCustomFunc::matchParamObj(int32_t, IKXPNodeList *) { return dmtNone; }

// Offers the constant-function interface only while isConstantFunction() is true. That virtual
// call is how Today and Now opt out, without an override of this method.
HRESULT CKXPDateTimeCustomFunc::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPConstantFunction && isConstantFunction()) {
        // The caller receives a counted reference, as COM requires, and has to release it.
        AddRef();
        *out = static_cast<IKXPFunction *>(this);
        return S_OK;
    }
    // Other interface ids end here, and so does the constant-function id when asked of a clock
    // function.
    return CKXPCustomFunction::_QueryInterface(iid, out);
}

// Passes on the rating of the data-type centre rather than a plain yes or no, so a convertible
// type can be told apart from an exact one.
int32_t CKXPDateTimeCustomFunc::matchOneParam(int32_t count, IKXPNodeList *params, uint8_t wanted)
{
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    // A wrong parameter count, or no data-type centre to ask, counts as no match.
    if (count != 1 || !center)
        return dmtNone;
    return center->matchDataType(kxpNodeType(kxpParam(params, 0)), wanted);
}

// Looks at parameter 0 only. On true the result is already complete, so the caller must return at
// once and not compute a value over it.
bool CKXPDateTimeCustomFunc::firstParamNull(IKXPNodeList *params, CKXPCustomData *result)
{
    IKXPNode *node = kxpParam(params, 0);
    // A node that does not exist is not treated as null; the answer is then false and the result
    // stays untouched.
    if (node && node->isNull()) {
        result->setIsNull(true);
        return true;
    }
    return false;
}

// Texts of one member: name, description, parameter text, result type.
#define K_DATE_TEXTS(Class, Name, Description, Params, Result)                                     \
    QString Class::name() { return QStringLiteral(Name); }                                         \
    QString Class::description() { return getKXPi18nStr(Description); }                            \
    QString Class::paramProposal() { return QStringLiteral(Params); }                              \
    uint8_t Class::resultDataType() { return (Result); }

// For functions with one parameter; the rating comes from matchOneParam.
#define K_DATE_MATCH_ONE(Class, Type)                                                               \
    int32_t Class::matchParamObj(int32_t count, IKXPNodeList *params) { return matchOneParam(count, params, (Type)); }

// List must be the array itself, not a pointer to it, since sizeof has to yield the number of
// parameters.
#define K_DATE_MATCH_LIST(Class, List)                                                              \
    int32_t Class::matchParamObj(int32_t count, IKXPNodeList *params)                              \
    {                                                                                              \
        return doMatchParams(List, int32_t(sizeof(List)), count, params);                          \
    }

// One date-time parameter, tested for null, and a value computed from its calendar date-time.
#define K_DATE_PART(Class, Name, Description, Result, Expr)                                        \
    K_DATE_TEXTS(Class, Name, Description, "value: DateTime", Result)                              \
    K_DATE_MATCH_ONE(Class, edtDateTime)                                                           \
    void Class::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)                   \
    {                                                                                              \
        if (firstParamNull(params, result))                                                        \
            return;                                                                                \
        const QDate date = doubleToDateTime(param(params, 0)->asFloat()).date();                   \
        (void)date;                                                                                \
        Expr;                                                                                      \
    }

// The clock

K_DATE_TEXTS(CKXPTodayFunc, "Today", "Get the current date", "", edtDateTime)
int32_t CKXPTodayFunc::matchParamObj(int32_t count, IKXPNodeList *) { return count == 0 ? dmtExact : dmtNone; }
// Uses the date alone, so the value is a whole day number that stands for midnight at the start of
// the local day.
void CKXPTodayFunc::doExecute(int32_t, IKXPNodeList *, CKXPCustomData *result)
{
    result->setAsFloat(dateToDays(QDate::currentDate()));
}

K_DATE_TEXTS(CKXPNowFunc, "Now", "Get the current date and time", "", edtDateTime)
int32_t CKXPNowFunc::matchParamObj(int32_t count, IKXPNodeList *) { return count == 0 ? dmtExact : dmtNone; }
// Unlike Today, the value carries the current local time as the fraction of the day.
void CKXPNowFunc::doExecute(int32_t, IKXPNodeList *, CKXPCustomData *result)
{
    result->setAsFloat(dateTimeToDouble(QDateTime::currentDateTime()));
}

// Parts of a date-time

// Re-types a number as a date-time, unchanged.
K_DATE_TEXTS(CKXPDateTimeOfFunc, "DateTimeOf", "Floating-point number is converted to the date and time",
             "value: DateTime", edtDateTime)
K_DATE_MATCH_ONE(CKXPDateTimeOfFunc, edtFloat)
void CKXPDateTimeOfFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    if (firstParamNull(params, result))
        return;
    // Nothing is rounded or checked: 1.5 stays 1.5, and only the declared result type makes it
    // read as day 1 at noon.
    result->setAsFloat(param(params, 0)->asFloat());
}

// These rows differ only in what they take from the date; the time of day is dropped before. Day
// 45000 is Wednesday, 15 March 2023, so DayOfTheWeek gives 3 (Monday is 1) while DayOfWeek gives 3
// % 7 + 1 = 4 (Sunday is 1, from 7 % 7 + 1). WeekOf follows Qt's ISO weeks, so the first days of
// January can belong to the last week of the year before: 1 January 2023 gives 52.
K_DATE_PART(CKXPDateOfFunc, "DateOf", "Get date time function", edtDateTime, result->setAsFloat(dateToDays(date)))
K_DATE_PART(CKXPYearOfFunc, "YearOf", "Obtain the year`s index of the date time", edtInteger,
            result->setAsInteger(date.year()))
K_DATE_PART(CKXPMonthOfFunc, "MonthOf", "Obtain the month`s index of the date time", edtInteger,
            result->setAsInteger(date.month()))
K_DATE_PART(CKXPDayOfFunc, "DayOf", "Obtain the day`s index of the date time", edtInteger,
            result->setAsInteger(date.day()))
K_DATE_PART(CKXPDayOfTheYearFunc, "DayOfTheYear", "Obtain the day`s index in the year which date time belongs to",
            edtInteger, result->setAsInteger(date.dayOfYear()))
K_DATE_PART(CKXPDayOfTheMonthFunc, "DayOfTheMonth",
            "Obtain the day`s index in the month which date time belongs to", edtInteger,
            result->setAsInteger(date.day()))
K_DATE_PART(CKXPDayOfTheWeekFunc, "DayOfTheWeek",
            "Obtain the day`s index in the week which date time belongs to(while monday as the first day of a week)",
            edtInteger, result->setAsInteger(date.dayOfWeek()))
K_DATE_PART(CKXPWeekOfFunc, "WeekOf", "Obtain the week`s index in the year which date time belongs to", edtInteger,
            result->setAsInteger(date.weekNumber()))
K_DATE_PART(CKXPDayOfWeekFunc, "DayOfWeek",
            "Obtain the day`s index in the week which date time belongs to(while sunday as the first day of a week)",
            edtInteger, result->setAsInteger(date.dayOfWeek() % 7 + 1))

// Building dates

K_DATE_TEXTS(CKXPEncodeDateFunc, "EncodeDate", "According to the parameters year, month, day to get a date time",
             "year: Word, month: Word, day: Word", edtDateTime)
K_DATE_MATCH_LIST(CKXPEncodeDateFunc, kThreeIntegers)
void CKXPEncodeDateFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // 2024, 2, 29 gives day 45351, whereas 2023, 2, 29 names no date and gives 0.
    result->setAsFloat(
        dayNumber(param(params, 0)->asInteger(), param(params, 1)->asInteger(), param(params, 2)->asInteger()));
}

K_DATE_TEXTS(CKXPDaysInAYearFunc, "DaysInAYear", "Obtain the number of days a year", "year: Word", edtInteger)
K_DATE_MATCH_ONE(CKXPDaysInAYearFunc, edtInteger)
void CKXPDaysInAYearFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    if (firstParamNull(params, result))
        return;
    // 1 January serves only to form a date within the year: 2024 gives 366 and 2023 gives 365. Qt
    // has no year 0, so that year gives 0.
    result->setAsInteger(QDate(param(params, 0)->asInteger(), 1, 1).daysInYear());
}

K_DATE_TEXTS(CKXPDaysInAMonthFunc, "DaysInAMonth", "Obtain the number of the days`s of a certain period",
             "year: Word, month: Word", edtInteger)
K_DATE_MATCH_LIST(CKXPDaysInAMonthFunc, kIntegerInteger)
void CKXPDaysInAMonthFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    if (firstParamNull(params, result))
        return;
    // The first of the month exists in any valid month, so it is a sound date to ask for the
    // length. 2024, 2 gives 29; a month outside 1 to 12 makes the date invalid and gives 0.
    result->setAsInteger(QDate(param(params, 0)->asInteger(), param(params, 1)->asInteger(), 1).daysInMonth());
}

K_DATE_TEXTS(CKXPStartOfAMonthFunc, "StartOfAMonth", "Obtain the first day`s date of a certain period",
             "year: Word, month: Word", edtDateTime)
K_DATE_MATCH_LIST(CKXPStartOfAMonthFunc, kIntegerInteger)
void CKXPStartOfAMonthFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    if (firstParamNull(params, result))
        return;
    // The result is midnight at the start of the first day; a month such as 13 gives 0 through
    // dayNumber.
    result->setAsFloat(dayNumber(param(params, 0)->asInteger(), param(params, 1)->asInteger(), 1));
}

K_DATE_TEXTS(CKXPEndOfAMonthFunc, "EndOfAMonth", "Obtain the last day`s date of a certain period",
             "year: Word, month: Word", edtDateTime)
K_DATE_MATCH_LIST(CKXPEndOfAMonthFunc, kIntegerInteger)
void CKXPEndOfAMonthFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    if (firstParamNull(params, result))
        return;
    // The end is reached from the first day, so no table of month lengths or leap-year rule is
    // needed.
    const QDate first(param(params, 0)->asInteger(), param(params, 1)->asInteger(), 1);
    // One less than the length, because the first day is already counted: 1 February 2024 plus 28
    // days is 29 February. The validity test keeps day arithmetic off an impossible month, which
    // counts as day 0.
    const double lastDay = first.isValid() ? dateToDays(first.addDays(first.daysInMonth() - 1)) : 0.0;
    // 23:59:59, not 23:59:59.999.
    result->setAsFloat(lastDay + 86399.0 / 86400.0);
}

// Shifting

int32_t CKXPIncDateCustomFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // The concrete shift functions inherit this check, so they all take the date-time first and
    // the integer count second.
    return doMatchParams(kDateInteger, int32_t(sizeof(kDateInteger)), count, params);
}

// The shared body of the shift functions. The caller supplies only the move itself, so shift never
// has to deal with an invalid date-time.
void CKXPIncDateCustomFunc::executeShift(IKXPNodeList *params, CKXPCustomData *result, Shift shift)
{
    const QDateTime value = doubleToDateTime(param(params, 0)->asFloat());
    // Signed: a negative count moves back in time.
    const int32_t count = param(params, 1)->asInteger();
    // An input that yields no valid date-time gives day 0, and shift is not called.
    result->setAsFloat(value.isValid() ? dateTimeToDouble(shift(value, count)) : 0.0);
}

// Expr may use only value and count. The lambda must stay without captures, because only then does
// it convert to the plain function pointer Shift. Year, month and day moves change the date and
// carry the time of day over, so 31 January 2023 plus one month is 28 February at the same time.
// Hour, minute and second moves go through addLocalMsecs and may change the date: 23:00 plus two
// hours is 01:00 the next day.
#define K_INC_DATE(Class, Name, Description, Params, Expr)                                         \
    QString Class::name() { return QStringLiteral(Name); }                                         \
    QString Class::description() { return getKXPi18nStr(Description); }                            \
    QString Class::paramProposal() { return QStringLiteral(Params); }                              \
    void Class::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)                   \
    {                                                                                              \
        executeShift(params, result, [](const QDateTime &value, int32_t count) { return Expr; });  \
    }

// The calendar moves keep the day where the target month has it, else its last day.
K_INC_DATE(CKXPIncYearFunc, "IncYear", "Increase the year of a date", "datetime: DateTime, numberOfYears: Integer",
           wallClock(value.date().addYears(count), value.time()))
K_INC_DATE(CKXPIncMonthFunc, "IncMonth", "Increase the month of a date",
           "datetime: DateTime, numberOfMonths: Integer",
           wallClock(value.date().addMonths(count), value.time()))
K_INC_DATE(CKXPIncDayFunc, "IncDay", "Increase the day of a date", "datetime: DateTime, numberOfDays: Integer",
           wallClock(value.date().addDays(count), value.time()))
// Counted in 64 bits, so large counts do not wrap.
K_INC_DATE(CKXPIncHourFunc, "IncHour", "Increase the hour of a date", "datetime: DateTime, numberOfHour: Integer",
           addLocalMsecs(value, qint64(count) * 3600000))
K_INC_DATE(CKXPIncMinuteFunc, "IncMinute", "Increase the minute of a date",
           "datetime: DateTime, numberOfMinutes: Integer", addLocalMsecs(value, qint64(count) * 60000))
K_INC_DATE(CKXPIncSecondFunc, "IncSecond", "Increase the second of a date",
           "datetime: DateTime, numberOfSecond: Integer", addLocalMsecs(value, qint64(count) * 1000))

// Texts

K_DATE_TEXTS(CKXPStrToDateTimeFunc, "StrToDateTime", "Translate string to date", "s: string", edtDateTime)
K_DATE_MATCH_ONE(CKXPStrToDateTimeFunc, edtString)
void CKXPStrToDateTimeFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Must come before the conversion, so that a null text gives a null result rather than a date.
    if (firstParamNull(params, result))
        return;
    // A text no form reads gives day 0.
    result->setAsFloat(chsStrToDateTime(param(params, 0)->asString()));
}

K_DATE_TEXTS(CKXPDateTimeToStrFunc, "DateTimeToStr", "Translate date to string", "value: DateTime", edtString)
K_DATE_MATCH_ONE(CKXPDateTimeToStrFunc, edtDateTime)
void CKXPDateTimeToStrFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    if (firstParamNull(params, result))
        return;
    // Passes the day number itself and no format, unlike FormatDateTime, which converts to a
    // QDateTime first and supplies its own format.
    result->setAsString(dateTimeToStr(param(params, 0)->asFloat()));
}

// The format comes first and the date-time second, the order that kStringDate fixes. Swapping them
// means changing that list, the parameter text and both indexes in the body.
K_DATE_TEXTS(CKXPFormatDateTimeFunc, "FormatDateTime", "Date and time formatting output",
             "format: string, datetime: DateTime", edtString)
K_DATE_MATCH_LIST(CKXPFormatDateTimeFunc, kStringDate)
void CKXPFormatDateTimeFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Parameter 0 is the format here, so it is a null format that makes the result null.
    if (firstParamNull(params, result))
        return;
    const QString format = param(params, 0)->asString();
    result->setAsString(dateTimeToStr(doubleToDateTime(param(params, 1)->asFloat()), format));
}

// Spans

uint8_t CKXPDateBetweenCustomFunc::resultDataType() { return edtInteger; }
// The names now and then give the direction: the span runs from the first to the second and is
// positive when the second is later.
QString CKXPDateBetweenCustomFunc::paramProposal() { return QStringLiteral("now: DateTime, then: DateTime"); }

int32_t CKXPDateBetweenCustomFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // Shared by the span functions, which declare no matching of their own.
    return doMatchParams(kDateDate, int32_t(sizeof(kDateDate)), count, params);
}

// The shared body of the span functions; span receives the two date-times in parameter order and
// decides the unit and the rounding.
void CKXPDateBetweenCustomFunc::executeSpan(IKXPNodeList *params, CKXPCustomData *result, Span span)
{
    const QDateTime now = doubleToDateTime(param(params, 0)->asFloat());
    const QDateTime then = doubleToDateTime(param(params, 1)->asFloat());
    // All 64 bits are kept, so a count beyond the 32-bit range still reads whole as Int64 or Float.
    result->setAsInt64(span(now, then));
}

// Both measures are prepared for each function and Expr picks one; the void casts silence the
// warning about the other. As with the shifts, the lambda must capture nothing in order to convert
// to the function pointer Span.
#define K_DATE_BETWEEN(Class, Name, Description, Expr)                                             \
    QString Class::name() { return QStringLiteral(Name); }                                         \
    QString Class::description() { return getKXPi18nStr(Description); }                            \
    void Class::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)                   \
    {                                                                                              \
        executeSpan(params, result, [](const QDateTime &now, const QDateTime &then) -> int64_t {   \
            const qint64 ms = localMsecs(then) - localMsecs(now);                                  \
            const qint64 days = calendarDays(now, then);                                           \
            (void)ms;                                                                              \
            (void)days;                                                                            \
            return Expr;                                                                           \
        });                                                                                        \
    }

// Units up to the hour divide ms, cutting toward zero: 90 minutes is 1 hour, and -90 minutes is
// -1. Longer units divide calendar days, so 23:59 to 00:01 the next day is 1 day but 0 hours.
// Weeks also cut toward zero, so -10 days is -1. Months and years use average lengths (30.4375 is
// 365.25 / 12) and round down: 30 days is 0 months, 31 days is 1, 365 days is 0 years, 366 days is
// 1, and -1 day is already -1 month and -1 year.
K_DATE_BETWEEN(CKXPMilliSecondsBetweenFunc, "MilliSecondsBetween", "Get the number of milliseconds between two dates",
               ms)
K_DATE_BETWEEN(CKXPSecondsBetweenFunc, "SecondsBetween", "Get the number of seconds between two dates", ms / 1000)
K_DATE_BETWEEN(CKXPMinutesBetweenFunc, "MinutesBetween", "Get the number of minutes between two dates",
               ms / 1000 / 60)
K_DATE_BETWEEN(CKXPHoursBetweenFunc, "HoursBetween", "Get the number of hours between two dates", ms / 1000 / 3600)
K_DATE_BETWEEN(CKXPWeeksBetweenFunc, "WeeksBetween", "Get weeks count between two dates", days / 7)
K_DATE_BETWEEN(CKXPDaysBetweenFunc, "DaysBetween", "Get days count between two dates", days)
K_DATE_BETWEEN(CKXPMonthsBetweenFunc, "MonthsBetween", "Get months count between two dates",
               qint64(std::floor(double(days) / 30.4375)))
K_DATE_BETWEEN(CKXPYearsBetweenFunc, "YearsBetween", "Get years count between two dates",
               qint64(std::floor(double(days) / 365.25)))

K_REGISTER_BUILTIN(CKXPDateTimeCustomFunc)
K_REGISTER_BUILTIN(CKXPTodayFunc)
K_REGISTER_BUILTIN(CKXPNowFunc)
K_REGISTER_BUILTIN(CKXPDateTimeOfFunc)
K_REGISTER_BUILTIN(CKXPDateOfFunc)
K_REGISTER_BUILTIN(CKXPYearOfFunc)
K_REGISTER_BUILTIN(CKXPMonthOfFunc)
K_REGISTER_BUILTIN(CKXPDayOfFunc)
K_REGISTER_BUILTIN(CKXPDayOfTheYearFunc)
K_REGISTER_BUILTIN(CKXPDayOfTheMonthFunc)
K_REGISTER_BUILTIN(CKXPDayOfTheWeekFunc)
K_REGISTER_BUILTIN(CKXPWeekOfFunc)
K_REGISTER_BUILTIN(CKXPDayOfWeekFunc)
K_REGISTER_BUILTIN(CKXPEncodeDateFunc)
K_REGISTER_BUILTIN(CKXPIncDateCustomFunc)
K_REGISTER_BUILTIN(CKXPIncYearFunc)
K_REGISTER_BUILTIN(CKXPIncMonthFunc)
K_REGISTER_BUILTIN(CKXPIncDayFunc)
K_REGISTER_BUILTIN(CKXPIncHourFunc)
K_REGISTER_BUILTIN(CKXPIncMinuteFunc)
K_REGISTER_BUILTIN(CKXPIncSecondFunc)
K_REGISTER_BUILTIN(CKXPStrToDateTimeFunc)
K_REGISTER_BUILTIN(CKXPDateTimeToStrFunc)
K_REGISTER_BUILTIN(CKXPDaysInAYearFunc)
K_REGISTER_BUILTIN(CKXPDaysInAMonthFunc)
K_REGISTER_BUILTIN(CKXPStartOfAMonthFunc)
K_REGISTER_BUILTIN(CKXPEndOfAMonthFunc)
K_REGISTER_BUILTIN(CKXPFormatDateTimeFunc)
K_REGISTER_BUILTIN(CKXPDateBetweenCustomFunc)
K_REGISTER_BUILTIN(CKXPMilliSecondsBetweenFunc)
K_REGISTER_BUILTIN(CKXPSecondsBetweenFunc)
K_REGISTER_BUILTIN(CKXPMinutesBetweenFunc)
K_REGISTER_BUILTIN(CKXPHoursBetweenFunc)
K_REGISTER_BUILTIN(CKXPWeeksBetweenFunc)
K_REGISTER_BUILTIN(CKXPDaysBetweenFunc)
K_REGISTER_BUILTIN(CKXPMonthsBetweenFunc)
K_REGISTER_BUILTIN(CKXPYearsBetweenFunc)

/*
 * Checks the date and time built-ins in two ways: call() hands typed operands to a function found
 * by name, and eval() runs expression text through the parser. Date-times travel as doubles, whole
 * days counted from 1899-12-30 with the time of day as the fraction, so 44259.75 is 2021-03-04
 * 18:00. Expected values are such numbers or are built by day(), and tables pair them with a
 * function name. The process's time zone is set while the constants are initialised, and the cases
 * around a clock change rely on it.
 */
#include "kxpoperatortestkit.h"
#include "kdatetime.h"
#include "kxpdatefuncs.h"
#include "kxpparserinterfaces.h"
#include <cstdlib>
#include <ctime>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpdatefuncs_test {

using namespace kxpoptest;

namespace {

// A zone with daylight-saving changes, so spans and shifts show they count on the local clock.
const bool kZonePinned = [] {
    // The C library takes up a changed TZ at tzset(), so the order matters. The zone belongs to
    // the whole process, so other tests in the same binary run in it too.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    return true;
}();

// Gives the day number with the time as its fraction: day(2021, 3, 4, 12) is 44259 + 43200000 /
// 86400000 = 44259.5. The cases use it only for dates from 2000 on.
double day(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return dateToDays(QDate(y, m, d)) + (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

class DateFuncTest : public OperatorTest {};

TEST_F(DateFuncTest, TextsAndMatching)
{
    Result r = call("DayOf", {D(0)});
    ASSERT_TRUE(r.found);
    // The object is held by a reference from here to the Release below, so nothing may use it
    // after that.
    auto *fn = new CKXPDayOfTheWeekFunc;
    fn->AddRef();
    EXPECT_EQ(fn->name(), "DayOfTheWeek");
    EXPECT_EQ(fn->catalog(), "Date Time Functions");
    EXPECT_EQ(fn->paramProposal(), "value: DateTime");
    EXPECT_EQ(fn->resultDataType(), edtInteger);
    EXPECT_EQ(fn->funcType(), ftFunction);
    fn->Release();

    // The family bases answer an empty name; the spans answer Integer.
    CKXPFunctionBase *bases[] = {new CKXPDateTimeCustomFunc, new CKXPIncDateCustomFunc, new CKXPDateBetweenCustomFunc};
    for (CKXPFunctionBase *b : bases) {
        b->AddRef();
        EXPECT_TRUE(b->name().isEmpty());
        EXPECT_EQ(b->catalog(), "Date Time Functions");
        b->Release();
    }
    EXPECT_EQ(CKXPDateBetweenCustomFunc().resultDataType(), edtInteger);
    EXPECT_EQ(CKXPDateBetweenCustomFunc().paramProposal(), "now: DateTime, then: DateTime");

    // Counts and conversions.
    EXPECT_FALSE(call("Today", {I(1)}).found);
    // Not found means that no member accepted the operands, either for their number, as here, or
    // for their types, as with the text below.
    EXPECT_FALSE(call("DayOf", {D(0), D(0)}).found);
    EXPECT_TRUE(call("DayOf", {I(5)}).found);       // Integer converts to DateTime
    EXPECT_FALSE(call("DayOf", {S("x")}).found);
    EXPECT_TRUE(call("DateTimeOf", {I(5)}).found);  // Integer converts to Float
    // An Integer widens to Float or DateTime, but a Float such as 1.5 does not narrow to the
    // Integer count.
    EXPECT_FALSE(call("IncDay", {D(0), F(1.5)}).found);
    EXPECT_FALSE(call("EncodeDate", {I(2021), I(1)}).found);
    // The date family's FormatDateTime comes first and serves every call of that name.
    EXPECT_EQ(call("FormatDateTime", {S("yyyy"), D(0)}).chosen, std::type_index(typeid(CKXPFormatDateTimeFunc)));

    // Through the parser, with date-time literals and nested calls.
    EXPECT_EQ(eval("DaysBetween(\"2021-03-04\", IncMonth(\"2021-03-04\", 1))").i32(), 31);
    // The lower-case name still finds the function; 2021-03-07 is a Sunday, day 1 in this
    // numbering.
    EXPECT_EQ(eval("dayofweek(EncodeDate(2021, 3, 7))").i32(), 1);
    EXPECT_EQ(eval("DateTimeToStr(StrToDateTime('2021-3-4 10:20:30'))").s(), "2021-03-04 10:20:30");
}

TEST_F(DateFuncTest, ClockIsReadAtEveryCallAndNeverFolded)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QDate today = QDate::currentDate();
        Result r = call("Today", {});
        // If midnight passed between the two readings, the function may have seen either date, so
        // the attempt is dropped and made again.
        if (QDate::currentDate() != today)
            continue;
        EXPECT_EQ(r.type, edtDateTime);
        EXPECT_EQ(r.f(), double(dateToDays(today)));
        break;
    }
    const double before = dateTimeToDouble(QDateTime::currentDateTime());
    const double now = call("Now", {}).f();
    const double after = dateTimeToDouble(QDateTime::currentDateTime());
    EXPECT_GE(now, before); // no time bound: the clock read around the call frames it
    EXPECT_LE(now, after);  // no time bound: the clock read around the call frames it

    // Only functions of their arguments declare themselves constant.
    auto constant = [](CKXPFunctionBase *f) {
        // Takes charge of the object passed in: a successful query adds a reference of its own,
        // which is given back first, and the last Release lets go of the function itself.
        f->AddRef();
        void *out = nullptr;
        const bool yes = f->QueryInterface(IID_IKXPConstantFunction, &out) == S_OK;
        if (yes)
            static_cast<IUnknown *>(out)->Release();
        f->Release();
        return yes;
    };
    EXPECT_FALSE(constant(new CKXPTodayFunc));
    EXPECT_FALSE(constant(new CKXPNowFunc));
    EXPECT_TRUE(constant(new CKXPDayOfFunc));
    EXPECT_TRUE(constant(new CKXPIncMonthFunc));
    EXPECT_TRUE(constant(new CKXPDaysBetweenFunc));
}

struct PartCase {
    const char *name;
    double value;
    int expected;
};

TEST_F(DateFuncTest, PartsOfADateTime)
{
    // DayOfTheWeek runs from Monday as 1 to Sunday as 7, DayOfWeek from Sunday as 1 to Saturday as
    // 7, so Saturday gives 6 and 7. WeekOf counts ISO weeks, which can belong to the neighbouring
    // year: 2021-01-01 falls in week 53 of 2020, and 2019-12-30 in week 1 of 2020.
    const PartCase cases[] = {
        {"DayOfTheWeek", 0, 6}, // 1899-12-30, a Saturday
        {"DayOfWeek", 0, 7},
        {"DayOfTheWeek", day(2021, 3, 7), 7}, // Sunday
        {"DayOfWeek", day(2021, 3, 7), 1},
        {"DayOfWeek", day(2021, 3, 8), 2},
        {"YearOf", 44259.75, 2021},
        {"MonthOf", 44259.75, 3},
        {"DayOf", 44259.75, 4},
        {"DayOfTheMonth", 44259.75, 4},
        {"DayOfTheYear", day(2024, 12, 31), 366},
        {"WeekOf", day(2021, 1, 1), 53},
        {"WeekOf", day(2019, 12, 30), 1},
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = call(c.name, {D(c.value)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, edtInteger);
        EXPECT_EQ(r.i32(), c.expected) << c.value;
    }
    EXPECT_EQ(call("DateOf", {D(44259.75)}).f(), 44259.0);
    // The fraction is cut towards zero: -1.25 gives -1, where rounding down would give -2.
    EXPECT_EQ(call("DateOf", {D(-1.25)}).f(), -1.0);
    EXPECT_EQ(call("DateTimeOf", {F(44259.75)}).f(), 44259.75);
    EXPECT_EQ(call("DateTimeOf", {F(44259.75)}).type, edtDateTime);
}

TEST_F(DateFuncTest, BuildingDates)
{
    EXPECT_EQ(call("EncodeDate", {I(2021), I(3), I(4)}).f(), 44259.0);
    // A date that does not exist gives day 0 and raises no error.
    EXPECT_EQ(call("EncodeDate", {I(2021), I(2), I(29)}).f(), 0.0);
    EXPECT_EQ(call("EncodeDate", {I(0), I(1), I(1)}).f(), 0.0);
    EXPECT_EQ(call("StartOfAMonth", {I(2024), I(2)}).f(), 45323.0);
    // The end of a month is its last whole second: day 45351 is 2024-02-29, and 86399 / 86400 is
    // 23:59:59. For month 13 the date part falls to 0, yet the time is still added.
    EXPECT_DOUBLE_EQ(call("EndOfAMonth", {I(2024), I(2)}).f(), 45351 + 86399.0 / 86400.0);
    EXPECT_DOUBLE_EQ(call("EndOfAMonth", {I(2024), I(13)}).f(), 86399.0 / 86400.0);
    EXPECT_EQ(call("StartOfAMonth", {I(2024), I(0)}).f(), 0.0);
    EXPECT_EQ(call("DaysInAYear", {I(2024)}).i32(), 366);
    EXPECT_EQ(call("DaysInAYear", {I(1900)}).i32(), 365);
    EXPECT_EQ(call("DaysInAYear", {I(0)}).i32(), 0);
    EXPECT_EQ(call("DaysInAMonth", {I(2024), I(2)}).i32(), 29);
    EXPECT_EQ(call("DaysInAMonth", {I(2021), I(13)}).i32(), 0);
}

struct ShiftCase {
    const char *name;
    double from;
    int32_t count;
    double expected;
};

TEST_F(DateFuncTest, ShiftsKeepTheTimeOfDay)
{
    // A day missing from the target month becomes that month's last day, so January 31 plus one
    // month is February 28 or 29. IncDay keeps 12:00 across the spring change, although only 23
    // hours pass. 596523 hours are 2147482800 seconds, just below the 32-bit limit of 2147483647,
    // and 1000000 hours lie well beyond it.
    const ShiftCase cases[] = {
        {"IncMonth", day(2021, 1, 31, 10, 20), 1, day(2021, 2, 28, 10, 20)},
        {"IncMonth", day(2020, 1, 31), 1, day(2020, 2, 29)},
        {"IncMonth", day(2021, 3, 31, 6), -1, day(2021, 2, 28, 6)},
        {"IncYear", day(2020, 2, 29, 12), 1, day(2021, 2, 28, 12)},
        {"IncYear", day(2020, 2, 29, 12), 4, day(2024, 2, 29, 12)},
        {"IncDay", day(2021, 3, 27, 12), 1, day(2021, 3, 28, 12)}, // across the clock change
        {"IncDay", day(2021, 3, 4), -44259, 0},
        {"IncHour", day(2021, 3, 4, 23), 2, day(2021, 3, 5, 1)},
        {"IncHour", day(2021, 3, 4, 1), -2, day(2021, 3, 3, 23)},
        {"IncHour", day(2021, 3, 4), 596523, day(2021, 3, 4) + 596523 / 24.0},
        {"IncMinute", day(2021, 3, 4, 10, 20, 30), 45, day(2021, 3, 4, 11, 5, 30)},
        {"IncSecond", day(2021, 3, 4, 23, 59, 59), 1, day(2021, 3, 5)},
        // Beyond 32 bits of seconds the count still moves the date the whole way.
        {"IncHour", day(2000, 1, 1), 1000000, day(2000, 1, 1) + 1000000 / 24.0},
    };
    for (const ShiftCase &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = call(c.name, {D(c.from), I(c.count)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, edtDateTime);
        // Times such as 10:20 have no exact binary fraction; 1e-9 of a day is under a tenth of a
        // millisecond.
        EXPECT_NEAR(r.f(), c.expected, 1e-9) << c.count;
    }
}

TEST_F(DateFuncTest, TextConversions)
{
    // 10:20:30 is 36000 + 1200 + 30 = 37230 seconds.
    const double t = 44259 + 37230.0 / 86400.0;
    EXPECT_NEAR(call("StrToDateTime", {S("2021-3-4 10:20:30")}).f(), t, 1e-9);
    EXPECT_EQ(call("StrToDateTime", {S("2021-3-4")}).f(), 44259.0);
    EXPECT_NEAR(call("StrToDateTime", {S("2021-03-04T10:20:30")}).f(), t, 1e-9);
    Result bad = call("StrToDateTime", {S("not a date")});
    // Unreadable text is not an error: the result is day 0, the same value as a real 1899-12-30.
    EXPECT_TRUE(bad.error.isEmpty());
    EXPECT_EQ(bad.f(), 0.0);

    EXPECT_EQ(call("DateTimeToStr", {D(44259.5)}).s(), "2021-03-04 12:00:00");
    EXPECT_EQ(call("DateTimeToStr", {D(44259)}).s(), "2021-03-04");
    EXPECT_EQ(call("DateTimeToStr", {D(0)}).s(), "1899-12-30");
    // At midnight both two-part formats give only what stands before their space: the date here,
    // and "00:00" for "hh:mm yyyy" below.
    EXPECT_EQ(call("FormatDateTime", {S("yyyy/MM/dd hh:mm"), D(44259)}).s(), "2021/03/04");
    EXPECT_EQ(call("FormatDateTime", {S("yyyy/MM/dd hh:mm"), D(44259.5)}).s(), "2021/03/04 12:00");
    EXPECT_EQ(call("FormatDateTime", {S("dd.MM.yyyy"), D(44259)}).s(), "04.03.2021");
    EXPECT_EQ(call("FormatDateTime", {S("hh:mm yyyy"), D(44259)}).s(), "00:00");
}

struct SpanCase {
    const char *name;
    double now;
    double then;
    int64_t expected;
};

TEST_F(DateFuncTest, SpansAreSigned)
{
    // The names tell the time of day, not the order: late is ten minutes before early.
    const double late = day(2021, 3, 4, 23, 55);
    const double early = day(2021, 3, 5, 0, 5);
    // A span is then minus now. DaysBetween compares dates, so ten minutes over midnight count as
    // 1 day but 0 hours. Swapping the operands does not simply change the sign: January 31 to
    // March 1 is 0 months and the way back is -1, while one day back is 0 weeks.
    const SpanCase cases[] = {
        {"DaysBetween", late, early, 1},
        {"HoursBetween", late, early, 0},
        {"MinutesBetween", late, early, 10},
        {"SecondsBetween", early, late, -600},
        {"MilliSecondsBetween", day(2021, 3, 4, 0, 0, 0, 1), day(2021, 3, 4, 0, 0, 1), 999},
        {"SecondsBetween", day(2021, 3, 4, 0, 0, 0, 1), day(2021, 3, 4, 0, 0, 1), 0},
        {"MilliSecondsBetween", day(2021, 1, 1), day(2021, 1, 25), 2073600000},
        {"MonthsBetween", day(2021, 1, 31), day(2021, 3, 1), 0},
        {"MonthsBetween", day(2021, 3, 1), day(2021, 1, 31), -1},
        {"WeeksBetween", day(2021, 3, 5), day(2021, 3, 4), 0},
        {"MonthsBetween", day(2021, 3, 5), day(2021, 3, 4), -1},
        {"YearsBetween", day(2021, 3, 5), day(2021, 3, 4), -1},
        {"WeeksBetween", day(2021, 3, 1), day(2021, 3, 15, 12), 2},
        {"YearsBetween", day(2020, 3, 4), day(2021, 3, 4), 0}, // 365 days < 365.25
        {"YearsBetween", day(2020, 3, 4), day(2021, 3, 5), 1},
        // Local clock: the day of the spring change still counts 24 hours.
        {"HoursBetween", day(2021, 3, 27, 12), day(2021, 3, 28, 12), 24},
        // Counts beyond 32 bits are kept whole.
        {"MilliSecondsBetween", day(2021, 1, 1), day(2021, 3, 1), 59LL * 86400000},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = call(c.name, {D(c.now), D(c.then)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, edtInteger);
        // The type stays Integer even for 59 * 86400000 = 5097600000, so the value is read in 64
        // bits as well as through the Float.
        EXPECT_EQ(r.i64(), c.expected);
        EXPECT_EQ(r.f(), double(c.expected));
    }
}

TEST_F(DateFuncTest, NullsAndInvalidOperands)
{
    setAnsiNulls(false);
    // Members that test their first parameter give null; the others read a null as it stands.
    EXPECT_TRUE(call("DayOf", {nullOf(edtDateTime)}).isNull);
    EXPECT_TRUE(call("DateTimeToStr", {nullOf(edtDateTime)}).isNull);
    EXPECT_TRUE(call("FormatDateTime", {nullOf(edtString), D(44259)}).isNull);
    // A null date reads as day 0, hence 1899; in the same way a null start plus 2 days is 2, and 0
    // - 10 gives the span of -10.
    EXPECT_EQ(call("FormatDateTime", {S("yyyy"), nullOf(edtDateTime)}).s(), "1899");
    EXPECT_TRUE(call("DaysInAMonth", {nullOf(edtInteger), I(2)}).isNull);
    Result shifted = call("IncDay", {nullOf(edtDateTime), I(2)});
    EXPECT_FALSE(shifted.isNull);
    EXPECT_EQ(shifted.f(), 2.0);
    EXPECT_EQ(call("DaysBetween", {D(10), nullOf(edtDateTime)}).i32(), -10);
    // The null month reads as 0, which makes no valid date.
    EXPECT_EQ(call("EncodeDate", {I(2021), nullOf(edtInteger), I(1)}).f(), 0.0);

    setAnsiNulls(true);
    EXPECT_TRUE(call("IncDay", {nullOf(edtDateTime), I(2)}).isNull);
    EXPECT_TRUE(call("DaysBetween", {D(10), nullOf(edtDateTime)}).isNull);

    CountingNode *later = I(1);
    Result r = call("IncDay", {invalidOf(edtDateTime), later});
    EXPECT_TRUE(r.isInvalid);
    // An invalid first operand settles the result, so the second one must not be evaluated at all.
    EXPECT_EQ(later->calls, 0);
}

} // namespace

} // namespace kxpdatefuncs_test

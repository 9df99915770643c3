/*
 * Checks the functions that cut a date span into days before the first statistical month, whole
 * statistical months, and days after the last one, where a statistical month begins on a given day
 * of the month. The free functions are tested first, against a table of spans and then for their
 * errors. After that the same arithmetic is reached by function name and through a parsed
 * expression, to check parameter types, the chosen class and how errors come back. Both ends of a
 * span count as days of it, so a span of one day has length 1.
 */
#include "kxpoperatortestkit.h"
#include "kdatetime.h"
#include "kxpexception.h"
#include "kxpwholemonthfuncs.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpwholemonthfuncs_test {

using namespace kxpoptest;

namespace {

// Minutes matter to some cases: a start after midnight is not a start on the boundary, and
// reversed times on one day count as a reversed span.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm"));
}

QDateTime on(const char *text)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(text), Qt::ISODate), QTime(0, 0));
}

// One span with its statistical day and the three expected parts. For 2021-03-10 to 2021-05-20
// with day 16, March 10 to 15 gives before = 6, the months from March 16 and April 16 give whole =
// 2, and May 16 to 20 gives after = 5.
struct SpanCase {
    const char *start;
    const char *end;
    int statDay;
    int before;
    int after;
    int whole;
};

TEST(WholeMonth, SplitsSpansIntoStatisticalMonths)
{
    // With no boundary inside the span, the days all fall on one side. January 10 to 20 is 11 days
    // before for day 25, still to come in January, but 11 days after for day 5, already past. A
    // day missing from a short month can move to the next first: from February 10 with day 31,
    // February 10 to 28 are the 19 days before, and the whole months run from March 1.
    const SpanCase cases[] = {
        {"2021-03-10", "2021-05-20", 16, 6, 5, 2},
        {"2021-03-01", "2021-04-30", 1, 0, 0, 2},
        {"2021-03-16", "2021-04-15", 16, 0, 0, 1},
        {"2021-01-10", "2021-02-09", 10, 0, 0, 1},
        {"2021-01-10", "2021-02-08", 10, 0, 30, 0},
        {"2021-01-10", "2021-01-20", 15, 5, 6, 0},
        {"2021-01-10", "2021-01-20", 25, 11, 0, 0},
        {"2021-01-10", "2021-01-20", 5, 0, 11, 0},
        {"2021-01-25", "2021-02-10", 28, 3, 14, 0},
        {"2021-01-25", "2021-02-10", 5, 11, 6, 0},
        {"2021-01-25", "2021-02-10", 15, 0, 17, 0},
        {"2021-02-10", "2021-05-20", 31, 19, 20, 2},
        {"2021-01-31", "2021-03-05", 31, 0, 5, 1},
        {"2021-01-01", "2021-12-31", 1, 0, 0, 12},
        {"2021-01-10", "2021-01-10", 10, 0, 1, 0},
        // The shortened boundary of February is not moved forward at the end of a span.
        {"2021-01-01", "2021-02-20", 31, 30, 23, 0},
        {"2021-03-01", "2021-05-15", 1, 0, 15, 2},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.start, c.end).arg(c.statDay).toStdString());
        const QDateTime s = on(c.start), e = on(c.end);
        EXPECT_EQ(daysBeforeWholeMonth(s, e, c.statDay), c.before);
        EXPECT_EQ(daysAfterWholeMonth(s, e, c.statDay), c.after);
        EXPECT_EQ(wholeMonthBetween(s, e, c.statDay), c.whole);
    }
    // A start later than midnight on a boundary day does not begin a whole month that day.
    EXPECT_EQ(daysBeforeWholeMonth(at("2021-03-16 08:00"), on("2021-05-20"), 16), 31);
}

TEST(WholeMonth, ShortSpansAndBoundaries)
{
    // A whole month from January 10 ends on February 9, so one day less is the longest span that
    // still counts as short.
    EXPECT_TRUE(isLessThanWholeMonth(on("2021-01-10"), on("2021-02-08")));
    EXPECT_FALSE(isLessThanWholeMonth(on("2021-01-10"), on("2021-02-09")));
    EXPECT_TRUE(containsStatDay(on("2021-01-10"), on("2021-01-20"), 15));
    // The start day itself does not count as a contained statistical day.
    EXPECT_FALSE(containsStatDay(on("2021-01-10"), on("2021-01-20"), 10));
    EXPECT_TRUE(containsStatDay(on("2021-01-25"), on("2021-02-10"), 5));
    EXPECT_FALSE(containsStatDay(on("2021-01-25"), on("2021-02-10"), 25));
    // January 20 lies inside this span, yet false is expected; the span is longer than a whole
    // month.
    EXPECT_FALSE(containsStatDay(on("2021-01-10"), on("2021-02-10"), 20));
}

TEST(WholeMonth, RejectsBadStatDaysAndReversedSpans)
{
    using Fn = int32_t (*)(const QDateTime &, const QDateTime &, int32_t);
    // The three functions share one signature and must refuse bad input with the same messages, so
    // one loop covers them.
    const Fn fns[] = {daysBeforeWholeMonth, daysAfterWholeMonth, wholeMonthBetween};
    for (Fn fn : fns) {
        for (int d : {0, 32, -1}) {
            try {
                fn(on("2021-01-10"), on("2021-02-10"), d);
                // Reached only if the call returned without throwing; the failure names the day
                // that was accepted.
                ADD_FAILURE() << d;
            } catch (const KXPException &e) {
                EXPECT_EQ(e.message(), "Date overflow (to between 1 and 31)");
                EXPECT_EQ(e.code(), -1);
            }
        }
        try {
            // Day 10 is valid, so the order of the dates is the one thing left to refuse.
            fn(on("2021-01-10"), on("2021-01-09"), 10);
            ADD_FAILURE();
        } catch (const KXPException &e) {
            EXPECT_EQ(e.message(), "Error in start and end date");
        }
        // The order test compares full date-times.
        EXPECT_THROW(fn(at("2021-01-10 12:00"), at("2021-01-10 08:00"), 10), KXPException);
    }
}

class WholeMonthFuncTest : public OperatorTest {};

TEST_F(WholeMonthFuncTest, FunctionsReadTheirParameters)
{
    const double start = dateToDays(QDate(2021, 3, 10));
    const double end = dateToDays(QDate(2021, 5, 20));
    const struct {
        const char *name;
        int expected;
    } cases[] = {{"DaysBeforeWholeMonth", 6}, {"DaysAfterWholeMonth", 5}, {"WholeMonthBetween", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Result r = call(c.name, {D(start), D(end), I(16)});
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.type, edtInteger);
        EXPECT_EQ(r.i32(), c.expected);
        // Through the function call the error text arrives in the result, where the free functions
        // throw it.
        Result bad = call(c.name, {D(start), D(end), I(32)});
        EXPECT_EQ(bad.error, "Date overflow (to between 1 and 31)");
    }
    // With a parameter missing, or a text in place of the integer day, no function is found at
    // all.
    EXPECT_FALSE(call("WholeMonthBetween", {D(start), D(end)}).found);
    EXPECT_FALSE(call("WholeMonthBetween", {D(start), D(end), S("16")}).found);
    EXPECT_EQ(call("WholeMonthBetween", {D(start), D(end), I(16)}).chosen,
              std::type_index(typeid(CKXPWholeMonthBetweenFunc)));
    // Quoted dates are accepted in an expression, although the text "16" is refused as the day
    // above.
    EXPECT_EQ(eval("WholeMonthBetween(\"2021-01-01\", \"2021-12-31\", 1)").i32(), 12);

    // The base class can be created by itself: it has no name, but already supplies the parameter
    // proposal and the catalog.
    CKXPWholeMonthCustomFunc base;
    EXPECT_TRUE(base.name().isEmpty());
    EXPECT_EQ(base.paramProposal(), "startDate: DateTime, endDate: DateTime, statDay: Integer");
    EXPECT_EQ(base.catalog(), "Date Time Functions");
}

} // namespace

} // namespace kxpwholemonthfuncs_test

#pragma once
// Statistical months: a month that begins on a given day of the month (the statistics day,
// 1-31) and ends the day before that day of the next month. The functions split a span of
// dates into the days before its first whole statistical month, the whole months, and the days
// after the last one.
#include "kxpdatefuncs.h"
#include <QDateTime>

// Whether the span is shorter than one calendar month.
bool isLessThanWholeMonth(const QDateTime &start, const QDateTime &end);
// Whether a statistics-day boundary falls strictly inside a short span.
bool containsStatDay(const QDateTime &start, const QDateTime &end, int32_t statDay);
// The three raise KXPException for a statistics day outside 1-31 or an end before the start.
int32_t daysBeforeWholeMonth(const QDateTime &start, const QDateTime &end, int32_t statDay);
int32_t daysAfterWholeMonth(const QDateTime &start, const QDateTime &end, int32_t statDay);
int32_t wholeMonthBetween(const QDateTime &start, const QDateTime &end, int32_t statDay);

// Family base: (startDate, endDate, statDay) -> Integer. Registered with an empty name.
class CKXPWholeMonthCustomFunc : public CKXPDateTimeCustomFunc {
public:
    uint8_t resultDataType() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

protected:
    typedef int32_t (*Rule)(const QDateTime &start, const QDateTime &end, int32_t statDay);
    // Reads the three parameters and writes what rule gives for them.
    static void executeRule(IKXPNodeList *params, CKXPCustomData *result, Rule rule);
};
K_DECLARE_BUILTIN_FACTORY(CKXPWholeMonthCustomFunc)

#define K_WHOLE_MONTH_FUNC(Class)                                                                   \
    class Class : public CKXPWholeMonthCustomFunc {                                                \
    public:                                                                                        \
        QString name() override;                                                                   \
        QString description() override;                                                            \
        void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;       \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

K_WHOLE_MONTH_FUNC(CKXPDaysBeforeWholeMonthFunc)
K_WHOLE_MONTH_FUNC(CKXPDaysAfterWholeMonthFunc)
K_WHOLE_MONTH_FUNC(CKXPWholeMonthBetweenFunc)

#undef K_WHOLE_MONTH_FUNC

#pragma once
// Date and time functions of the expression language: the clock, parts of a date-time, building
// dates, shifting by calendar units, text conversion and spans between two date-times. All
// answer the catalog "Date Time Functions"; a date-time is a day number after 1899-12-30.
#include "kxpbuiltinbase.h"
#include <QDateTime>

class CKXPCustomData;

// Family root of every date function, the whole-month ones included. Registered, but its empty
// name keeps it out of reach of expressions.
class CKXPDateTimeCustomFunc : public CKXPCustomFunction {
public:
    QString catalog() override;
    uint8_t resultDataType() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // False for functions whose value changes between calls (the clock), so they are never
    // folded into constants.
    virtual bool isConstantFunction() const { return true; }
    // Exactly one parameter, rated against wanted by the data-type centre.
    int32_t matchOneParam(int32_t count, IKXPNodeList *params, uint8_t wanted);
    // Sets the result null and answers true when parameter 0 is null (ANSI nulls off lets
    // nulls through the frame).
    static bool firstParamNull(IKXPNodeList *params, CKXPCustomData *result);
    static IKXPNode *param(IKXPNodeList *params, int32_t index) { return kxpParam(params, index); }
};

#define K_DATE_FUNC_BODY                                                                            \
    QString name() override;                                                                       \
    QString description() override;                                                                \
    QString paramProposal() override;                                                              \
    uint8_t resultDataType() override;                                                             \
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;                            \
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

#define K_DATE_FUNC(Class)                                                                          \
    class Class : public CKXPDateTimeCustomFunc {                                                  \
    public:                                                                                        \
        K_DATE_FUNC_BODY                                                                           \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

K_DECLARE_BUILTIN_FACTORY(CKXPDateTimeCustomFunc)

// The clock: never folded, each evaluation reads it afresh.
class CKXPTodayFunc : public CKXPDateTimeCustomFunc {
public:
    K_DATE_FUNC_BODY
protected:
    bool isConstantFunction() const override { return false; }
};
K_DECLARE_BUILTIN_FACTORY(CKXPTodayFunc)

class CKXPNowFunc : public CKXPDateTimeCustomFunc {
public:
    K_DATE_FUNC_BODY
protected:
    bool isConstantFunction() const override { return false; }
};
K_DECLARE_BUILTIN_FACTORY(CKXPNowFunc)

// Parts of a date-time.
K_DATE_FUNC(CKXPDateTimeOfFunc)
K_DATE_FUNC(CKXPDateOfFunc)
K_DATE_FUNC(CKXPYearOfFunc)
K_DATE_FUNC(CKXPMonthOfFunc)
K_DATE_FUNC(CKXPDayOfFunc)
K_DATE_FUNC(CKXPDayOfTheYearFunc)
K_DATE_FUNC(CKXPDayOfTheMonthFunc)
K_DATE_FUNC(CKXPDayOfTheWeekFunc)
K_DATE_FUNC(CKXPWeekOfFunc)
K_DATE_FUNC(CKXPDayOfWeekFunc)
K_DATE_FUNC(CKXPEncodeDateFunc)

// Shifts a date-time by a signed count of calendar units, keeping its time of day.
class CKXPIncDateCustomFunc : public CKXPDateTimeCustomFunc {
public:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

protected:
    typedef QDateTime (*Shift)(const QDateTime &value, int32_t count);
    // Reads the date-time and the count and writes the shifted date-time.
    static void executeShift(IKXPNodeList *params, CKXPCustomData *result, Shift shift);
};
K_DECLARE_BUILTIN_FACTORY(CKXPIncDateCustomFunc)

#define K_INC_DATE_FUNC(Class)                                                                      \
    class Class : public CKXPIncDateCustomFunc {                                                   \
    public:                                                                                        \
        QString name() override;                                                                   \
        QString description() override;                                                           \
        QString paramProposal() override;                                                          \
        void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;       \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

K_INC_DATE_FUNC(CKXPIncYearFunc)
K_INC_DATE_FUNC(CKXPIncMonthFunc)
K_INC_DATE_FUNC(CKXPIncDayFunc)
K_INC_DATE_FUNC(CKXPIncHourFunc)
K_INC_DATE_FUNC(CKXPIncMinuteFunc)
K_INC_DATE_FUNC(CKXPIncSecondFunc)

// Texts and calendar sizes.
K_DATE_FUNC(CKXPStrToDateTimeFunc)
K_DATE_FUNC(CKXPDateTimeToStrFunc)
K_DATE_FUNC(CKXPDaysInAYearFunc)
K_DATE_FUNC(CKXPDaysInAMonthFunc)
K_DATE_FUNC(CKXPStartOfAMonthFunc)
K_DATE_FUNC(CKXPEndOfAMonthFunc)
K_DATE_FUNC(CKXPFormatDateTimeFunc)

// Signed spans from "now" (parameter 0) to "then" (parameter 1), as an Integer result.
class CKXPDateBetweenCustomFunc : public CKXPDateTimeCustomFunc {
public:
    uint8_t resultDataType() override;
    QString paramProposal() override;
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;

protected:
    typedef int64_t (*Span)(const QDateTime &now, const QDateTime &then);
    // Reads now and then and writes the span; all 64 bits are kept.
    static void executeSpan(IKXPNodeList *params, CKXPCustomData *result, Span span);
};
K_DECLARE_BUILTIN_FACTORY(CKXPDateBetweenCustomFunc)

#define K_DATE_BETWEEN_FUNC(Class)                                                                  \
    class Class : public CKXPDateBetweenCustomFunc {                                               \
    public:                                                                                        \
        QString name() override;                                                                   \
        QString description() override;                                                            \
        void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;       \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

K_DATE_BETWEEN_FUNC(CKXPMilliSecondsBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPSecondsBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPMinutesBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPHoursBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPWeeksBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPDaysBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPMonthsBetweenFunc)
K_DATE_BETWEEN_FUNC(CKXPYearsBetweenFunc)

#undef K_DATE_FUNC_BODY
#undef K_DATE_FUNC
#undef K_INC_DATE_FUNC
#undef K_DATE_BETWEEN_FUNC

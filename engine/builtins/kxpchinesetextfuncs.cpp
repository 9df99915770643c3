/*
 * Turns numbers and date-times into display strings for script calls. Each function class first
 * matches its operand types, then its doExecute reads the operands through the value getters and
 * stores one string in the result. The Chinese date and the money text are built by two free
 * functions that know nothing of nodes, so other code can call them directly. Macros supply the
 * repeated texts, the interface query and the match methods, leaving only doExecute to be written
 * by hand.
 */
#include "kxpchinesetextfuncs.h"
#include "kchinesenum.h"
#include "kdatetime.h"
#include "kxpdata.h"
#include "kxpparserinterfaces.h"
#include "kfiguretext.h"
#include "knumeric.h"
#include <cmath>
#include <cstdlib>

// Builds the date part first and adds the clock part only when the value has a fraction of a day,
// so a date-time at exactly midnight reads as a plain date.
QString chnDateTimeText(double value)
{
    const QDateTime dt = doubleToDateTime(value);
    const QDate date = dt.date();
    const QTime time = dt.time();
    auto number = [](int n) { return chnNumText(double(n)); };

    // The year digit by digit, at least four of them: 2021 is 二零二一, 986 is 零九八六.
    const QString digits = QString::number(std::abs(date.year())).rightJustified(4, QLatin1Char('0'));
    // The digits come from an absolute value, so no minus sign can reach the loop and each
    // character minus '0' lies between 0 and 9. Padding never shortens: a five-digit year keeps
    // all its digits.
    QString text;
    text.reserve(24);
    for (const QChar c : digits)
        text += number(c.unicode() - '0');
    // Unlike the year, month and day are passed on as whole numbers, so 12 is converted as twelve
    // and not as one, two.
    text += QStringLiteral("年") + number(date.month()) + QStringLiteral("月") + number(date.day())
            + QStringLiteral("日");
    // The whole part counts days and the fraction is the time: 44260.5 leaves 0.5 and gets a clock
    // text, 44260.0 leaves 0 and returns here. At that size neighbouring doubles lie about 7e-12
    // apart, so the tolerance passes only exact whole days.
    if (isZero(value - std::trunc(value), 1e-16))
        return text;
    // All three clock units are written even when they are zero, and milliseconds are dropped.
    return text + number(time.hour()) + QStringLiteral("时") + number(time.minute()) + QStringLiteral("分")
           + number(time.second()) + QStringLiteral("秒");
}

// Handles the zero case before rmbText. For 0.004 the two-decimal text is "0.00" and the answer is
// the zero amount; taking the absolute value first lets -0.004 end the same way, without a sign in
// the compared text.
QString rmbNumText(double amount)
{
    // An amount that rounds to no fen is still a zero amount, not a bare "整".
    if (std::isfinite(amount) && figureText(std::fabs(amount), 2) == QLatin1String("0.00"))
        return QStringLiteral("零元整");
    // Infinite and NaN amounts skip the zero test and arrive here unchanged, along with every
    // amount of at least one fen after rounding.
    return rmbText(amount);
}

namespace {

// Entries stand in operand order, pattern first and value second, and must agree with the indexes
// used in doExecute.
const uint8_t kStringFloat[] = {edtString, edtFloat};
const uint8_t kStringDate[] = {edtString, edtDateTime};

} // namespace

// Any other interface id goes to the base class. The reference is added before the pointer is
// handed out, so the caller owns one and has to release it.
#define K_CHINESE_TEXTS(Class, Name, Description, Params)                                          \
    QString Class::name() { return QStringLiteral(Name); }                                         \
    QString Class::description() { return getKXPi18nStr(Description); }                            \
    QString Class::paramProposal() { return getKXPi18nStr(Params); }                               \
    HRESULT Class::_QueryInterface(REFIID iid, void **out)                                         \
    {                                                                                              \
        /* The text depends on the parameters alone, so constant calls may be folded. */           \
        if (iid == IID_IKXPConstantFunction) {                                                     \
            AddRef();                                                                              \
            *out = static_cast<IKXPFunction *>(this);                                              \
            return S_OK;                                                                           \
        }                                                                                          \
        return CKXPStringCustomFunc::_QueryInterface(iid, out);                                    \
    }

// The count is tested before params is read, so operand 0 is only touched when it exists. Without
// a data type centre nothing can match.
#define K_CHINESE_MATCH_ONE(Class, Type)                                                            \
    int32_t Class::matchParamObj(int32_t count, IKXPNodeList *params)                              \
    {                                                                                              \
        IKXPDataTypeCenter *center = dataTypeCenterObj();                                          \
        if (count != 1 || !center)                                                                 \
            return dmtNone;                                                                        \
        return center->matchDataType(kxpNodeType(kxpParam(params, 0)), (Type));                   \
    }

// List must be a real array of one-byte codes: sizeof then equals the number of operands, 2 for
// both lists above. A pointer or a wider element type would give a wrong count.
#define K_CHINESE_MATCH_LIST(Class, List)                                                           \
    int32_t Class::matchParamObj(int32_t count, IKXPNodeList *params)                              \
    {                                                                                              \
        return doMatchParams(List, int32_t(sizeof(List)), count, params);                          \
    }

K_CHINESE_TEXTS(CKXPFormatFloatFunc, "FormatFloat", "ouput Formatted float", "Format: string-Display Format")
K_CHINESE_MATCH_LIST(CKXPFormatFloatFunc, kStringFloat)
void CKXPFormatFloatFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // The pattern is operand 0 and the number operand 1, the order of kStringFloat.
    const QString format = kxpParam(params, 0)->asString();
    result->setAsString(formatFloat(format, kxpParam(params, 1)->asFloat()));
}

K_CHINESE_TEXTS(CKXPFormatDateTimeFunc2, "FormatDateTime", "Output formatted Date", "Format: string-Display Format")
K_CHINESE_MATCH_LIST(CKXPFormatDateTimeFunc2, kStringDate)
void CKXPFormatDateTimeFunc2::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // The rules of the date family's FormatDateTime, its null test of the format included.
    IKXPNode *format = kxpParam(params, 0);
    // A null pattern makes the whole result null instead of formatting with whatever text the
    // getter would return.
    if (format->isNull()) {
        result->setIsNull(true);
        return;
    }
    // The date-time operand is read with asFloat because it is held as a day number, which
    // doubleToDateTime turns into calendar fields.
    result->setAsString(dateTimeToStr(doubleToDateTime(kxpParam(params, 1)->asFloat()), format->asString()));
}

K_CHINESE_TEXTS(CKXPCHNNumFunc, "CHNNum", "Chinese digital conversion", "X: Float")
K_CHINESE_MATCH_ONE(CKXPCHNNumFunc, edtFloat)
void CKXPCHNNumFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(chnNumText(kxpParam(params, 0)->asFloat()));
}

K_CHINESE_TEXTS(CKXPCHNDateTimeFunc, "CHNDateTime", "Chinese time indication", "Value: DateTime")
K_CHINESE_MATCH_ONE(CKXPCHNDateTimeFunc, edtDateTime)
void CKXPCHNDateTimeFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(chnDateTimeText(kxpParam(params, 0)->asFloat()));
}

K_CHINESE_TEXTS(CKXPRMBNumFunc, "RMBNum", "RMB capital converted", "X: Float")
K_CHINESE_MATCH_ONE(CKXPRMBNumFunc, edtFloat)
void CKXPRMBNumFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Goes through rmbNumText rather than rmbText so that amounts below half a fen still get the
    // zero text.
    result->setAsString(rmbNumText(kxpParam(params, 0)->asFloat()));
}

K_REGISTER_BUILTIN(CKXPFormatFloatFunc)
K_REGISTER_BUILTIN(CKXPFormatDateTimeFunc2)
K_REGISTER_BUILTIN(CKXPCHNNumFunc)
K_REGISTER_BUILTIN(CKXPCHNDateTimeFunc)
K_REGISTER_BUILTIN(CKXPRMBNumFunc)

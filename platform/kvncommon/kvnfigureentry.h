#pragma once
// A figure typed into a field (an area, a floor's area, a rate): taken as typed or refused with
// the reason, never changed. A validator that drops the keys it does not like turns -1 into 1
// and 1e3 into 13; the fields take every key and judge the whole text instead.
// Callers include "kvncommon/kvnfigureentry.h" and link KVNCommon.
#include "kvncommonexport.h"

#include <QString>
#include <QStringList>

namespace kfigureentry {

// What a field takes: figures up to integerDigits nines before the point and decimals after it
// (the largest figure the road computes and shows whole), zero and negative figures if allowed.
struct Rule {
    int integerDigits = 9;
    int decimals = 3;
    bool zeroAllowed = false;
    bool negativeAllowed = false;
};

// An area in m2: below a thousand million, to the millimetre's square; totals of thousands of
// such floors still keep every digit.
inline Rule areaRule(bool zeroAllowed = false) { return Rule{9, 3, zeroAllowed, false}; }

enum class Fault {
    None,
    Empty,
    NotANumber,      // "abc", "1.2.3", "1.", ".5", "+7", a pasted text
    Exponent,        // "1e3", "1e309": a number, written with an exponent
    Grouped,         // "1,000", "1,5": a comma among the digits
    LeadingZero,     // "012": a figure is written without zeros before its first digit
    Negative,        // "-1"
    Zero,            // "0", "0.000" where zero cannot be
    TooLarge,        // more digits before the point than the rule takes
    TooManyDecimals, // more decimals than the field shows
};

struct Entry {
    Fault fault = Fault::Empty;
    // The figure, when there is no fault.
    double value = 0;
    // What was typed, trimmed, full-width digits, point and signs as their ASCII twins; the
    // digits are those typed ("12.50" stays "12.50").
    QString text;
    bool accepted() const { return fault == Fault::None; }
};

KVNCOMMON_EXPORT Entry read(const QString &typed, const Rule &rule);
// A number typed with an exponent written out in digits, exactly ("1e15" is "1000000000000000",
// "-2.5E-3" is "-0.0025", full-width digits as theirs): the one form a page shows a figure in.
// Any other text comes back as it is.
KVNCOMMON_EXPORT QString withoutExponent(const QString &typed);
// The largest figure the rule takes, as digits: "999999999.999".
KVNCOMMON_EXPORT QString largestText(const Rule &rule);
// Why the entry is refused, in Chinese, as the lines of a message box: what is wrong, naming the
// field (what) and what was typed (a long text shortened visibly), then what the field takes:
// {"建筑面积“-1”是负数", "建筑面积不能为负数"}. Empty for an accepted entry.
KVNCOMMON_EXPORT QStringList faultLines(const Entry &entry, const QString &what, const Rule &rule,
                                        const QString &unit = QString());
// The lines joined with "，", for a tool tip or a one-line message.
KVNCOMMON_EXPORT QString faultText(const Entry &entry, const QString &what, const Rule &rule,
                                   const QString &unit = QString());
// The short form for a status label beside the field: "不能为负数", "不是数字".
KVNCOMMON_EXPORT QString shortFaultText(const Entry &entry);

} // namespace kfigureentry

#pragma once
// The condition texts of the rebar calculators, built from the service's definitions: only
// columns of the bar table, values as numbers or quoted texts.
#include <QByteArray>
#include <QSet>

// Lower-case names of the columns a filter may name.
using TKRBColumns = QSet<QByteArray>;

// The quotient dividend / divisor rounded to four decimals, halves away from zero, or the default
// when the divisor is 0.
double KRBUnitValue(double defaultValue, double divisor, double dividend);

// A value as a query text: a decimal number as written, anything else in single quotes with
// inner quotes doubled.
QByteArray KRBValueText(const QByteArray &value);

// The condition of a filter "col:v1,v2|col2:#v;col3:v(n=a@b)". False, with no text, when it names
// a column that is not in the set (the filter is then skipped).
bool KRBTranslateFilter(const QByteArray &filter, const TKRBColumns &columns, QByteArray &condition);

// True when the text reads as one condition over the columns: names only of the set (or the
// words of the condition language), values as numbers or closed quotes, brackets balanced, no
// statement separator. Empty texts pass (they sum every row).
bool KRBConditionIsOne(const QByteArray &condition, const TKRBColumns &columns);

/*
 * Turns the filter texts of index definitions into query conditions, and judges whether a
 * condition text keeps to the permitted grammar. KRBTranslateFilter splits a filter by its
 * delimiters, refuses unknown column names through isColumn and writes values through
 * KRBValueText, so a quote inside a value cannot end the quoted text. KRBConditionIsOne scans a
 * text byte by byte and does not depend on how it was built. Both expect a set of lower-case
 * column names and share no state with one another.
 */
#include "rebar/krbfilter.h"

#include "kvncommon/kvnrounding.h"
#include "vasto/vastostrutils.h"

double KRBUnitValue(double defaultValue, double divisor, double dividend)
{
    if (divisor == 0)
        return defaultValue;
    // By the engine's rounding: 154699.7 / 2000 = 77.34985 is 77.3499, where the binary quotient
    // scaled by 10^4 and rounded half to even gave 77.3498.
    return roundShortestDecimal(dividend / divisor, 4);
}

namespace {

// Every byte of the value, a NUL or a line end included: -?digits(.digits)?
bool krbPlainNumber(const QByteArray &value)
{
    // Only a minus sign may lead: "+5", ".5", "5." and "1e3" are no plain numbers here and end up
    // quoted.
    int i = value.startsWith('-') ? 1 : 0;
    auto digits = [&] {
        const int from = i;
        while (i < value.size() && value.at(i) >= '0' && value.at(i) <= '9')
            ++i;
        return i > from;
    };
    if (!digits())
        return false;
    if (i < value.size() && value.at(i) == '.') {
        ++i;
        if (!digits())
            return false;
    }
    // Digits must reach the very end: "12 or 1" stops at index 2 of 7, so the whole value is
    // quoted.
    return i == value.size();
}

} // namespace

QByteArray KRBValueText(const QByteArray &value)
{
    if (krbPlainNumber(value))
        return value;
    // The value a'b becomes 'a''b'; an empty value becomes '', so a comparison still has a
    // right-hand side.
    QByteArray out("'");
    for (char c : value) {
        out.append(c);
        if (c == '\'')
            out.append('\'');
    }
    out.append('\'');
    return out;
}

namespace {

// Lower-cased for the lookup only; the condition carries the name as the filter spells it.
bool isColumn(const TKRBColumns &columns, const QByteArray &name) { return columns.contains(name.toLower()); }

} // namespace

// "c:1,2|d:#x" gives " ((c=1) or (c=2) or (d<>'x')) ": semicolon groups are joined by "and",
// alternatives within a group by "or".
bool KRBTranslateFilter(const QByteArray &filter, const TKRBColumns &columns, QByteArray &condition)
{
    QByteArray out;
    const QList<QByteArray> groups = SplitDelimited(filter, ';');
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0)
            out += " and ";
        out += " (";
        const QList<QByteArray> alternatives = SplitDelimited(groups.at(g), '|');
        for (int a = 0; a < alternatives.size(); ++a) {
            if (a > 0)
                out += " or ";
            const QByteArray &alternative = alternatives.at(a);
            const int colon = alternative.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray column = alternative.left(colon);
            if (!isColumn(columns, column))
                return false;
            const QList<QByteArray> values = SplitDelimited(alternative.mid(colon + 1), ',');
            for (int k = 0; k < values.size(); ++k) {
                const QByteArray &value = values.at(k);
                const int open = value.indexOf('(');
                if (value.contains('#')) {
                    // Exclusions need "and": "#1,#2" must read c<>1 and c<>2, because with "or"
                    // any number would pass.
                    if (k > 0)
                        out += " and ";
                    out += "(" + column + "<>" + KRBValueText(QByteArray(value).replace("#", "")) + ")";
                } else if (open >= 0) {
                    if (k > 0)
                        out += " or ";
                    // Without a closing bracket after the opening one, the length -1 makes mid()
                    // take the rest of the value.
                    const int close = value.lastIndexOf(')');
                    const QByteArray inner = value.mid(open + 1, close > open ? close - open - 1 : -1);
                    out += "((" + column + "=" + KRBValueText(value.left(open)) + ")";
                    const QList<QByteArray> parts = SplitDelimited(inner, '=');
                    if (parts.size() == 2) {
                        if (!isColumn(columns, parts.at(0)))
                            return false;
                        // "5(n=a@b)" becomes ((c=5) and (n in ['a','b'])). A value's text is at
                        // least two quotes or a digit, so an empty list does mean the first item.
                        QByteArray list;
                        for (const QByteArray &item : parts.at(1).split('@')) {
                            if (!list.isEmpty())
                                list += ",";
                            list += KRBValueText(item);
                        }
                        out += " and (" + parts.at(0) + " in [" + list + "])";
                    }
                    out += ")";
                } else {
                    if (k > 0)
                        out += " or ";
                    out += "(" + column + "=" + KRBValueText(value) + ")";
                }
            }
        }
        out += ") ";
    }
    // Assigned only on success; a refusal above leaves the caller's text untouched.
    condition = out;
    return true;
}

bool KRBConditionIsOne(const QByteArray &condition, const TKRBColumns &columns)
{
    static const QSet<QByteArray> words{"and", "or", "not", "in", "true", "false", "null", "is", "like"};
    int parens = 0, brackets = 0;
    const int n = condition.size();
    for (int i = 0; i < n;) {
        const char c = condition[i];
        if (c == '\'') {
            // A quoted value: inner quotes are doubled; it must be closed.
            int j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (condition[j] == c) {
                    if (j + 1 < n && condition[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            i = j + 1;
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            int j = i;
            while (j < n && ((condition[j] >= 'A' && condition[j] <= 'Z') || (condition[j] >= 'a' && condition[j] <= 'z') ||
                             (condition[j] >= '0' && condition[j] <= '9') || condition[j] == '_'))
                ++j;
            const QByteArray word = condition.mid(i, j - i).toLower();
            // Names are compared in lower case, so the set must hold lower-case names. In "1e5"
            // the part "e5" is read as a name and refused unless it is a column.
            if (!columns.contains(word) && !words.contains(word))
                return false;
            i = j;
            continue;
        }
        switch (c) {
        case '(': ++parens; break;
        case ')':
            // Checked at each step, not just at the end, so ")(" is refused although its counts
            // balance.
            if (--parens < 0)
                return false;
            break;
        case '[':
            // A value list cannot contain another list, hence a depth of one at most.
            if (++brackets > 1)
                return false;
            break;
        case ']':
            if (--brackets < 0)
                return false;
            break;
        default:
            // Outside quotes only these bytes pass; a semicolon, a double quote, a line end or a
            // non-ASCII byte refuses the text.
            if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '=' || c == '<' || c == '>' ||
                  c == '!' || c == '+' || c == '-' || c == '*' || c == '/'))
                return false;
        }
        ++i;
    }
    return parens == 0 && brackets == 0;
}

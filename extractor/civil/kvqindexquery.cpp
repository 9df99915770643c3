/*
 * Turns the dimension texts of an index definition into a row selection in two forms that must
 * agree: a where clause as text, and terms that carry a column number for matching rows in memory.
 * Both find the column through the caption map and drop a caption the map lacks or a term without
 * values. The texts are cut at single bytes, which GBK allows because its trail bytes start at
 * 0x40, above the quote, comma, colon and semicolon. The rounding to four decimals stands apart
 * from this.
 */
#include "civil/kvqindexquery.h"

#include "text/kgbkcodec.h"
#include "vasto/vastostrutils.h"
#include "kvncommon/kvnfiguretext.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>

QByteArray KVQQuote(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size() + 2);
    out.append('\'');
    for (char c : value) {
        out.append(c);
        if (c == '\'')
            out.append('\'');
    }
    out.append('\'');
    return out;
}

QByteArray KVQValueList(const QByteArray &text)
{
    if (text.isEmpty())
        return QByteArray();
    // A lone value keeps its outer blanks, while items of a list lose theirs; an empty item still
    // counts, so "a,,b" gives 'a', '', 'b'.
    if (!text.contains(','))
        return KVQQuote(text);
    QByteArray out;
    for (const QByteArray &item : text.split(',')) {
        if (!out.isEmpty())
            out.append(", ");
        out.append(KVQQuote(item.trimmed()));
    }
    return out;
}

void KVQFillDimensionMap(TStrKeyStrHash &map)
{
    static const char *const pairs[][2] = {
        {"工程量分类", "qtytypename"}, {"垂直部位", "verticalposition"}, {"楼层名称", "floorname"},
        {"内/外墙标志", "walltypename"}, {"构件分类", "elementgroupname"}, {"构件类型", "elementtypename"},
    };
    // The captions are encoded to GBK because lookups compare them with GBK text.
    for (const auto &p : pairs)
        map.Add(kgbk::encode(QString::fromUtf8(p[0])), p[1]);
}

namespace {

QByteArray term(const QByteArray &column, const QByteArray &values) { return " (" + column + " in [" + values + "]) "; }

} // namespace

QByteArray KVQWhereClause(const TStrKeyStrHash &dimensions, const QByteArray &qtyElementName,
                          const QByteArray &dimName, const QByteArray &dimOptionValue, const QByteArray &otherDim)
{
    QByteArray main;
    if (const TStrKeyStrHash::TEntry *e = dimensions.FindValue(dimName)) {
        QByteArray values = KVQValueList(dimOptionValue);
        // The element name stands in only when the option text is empty; if both are empty there
        // is no main term.
        if (values.isEmpty())
            values = KVQValueList(qtyElementName);
        if (!values.isEmpty())
            main = term(e->Value, values);
    }
    QByteArray others;
    for (const QByteArray &item : otherDim.split(';')) {
        // Only the first colon separates, so later ones belong to the values; an item without a
        // colon is skipped.
        const int colon = item.indexOf(':');
        if (colon < 0)
            continue;
        const TStrKeyStrHash::TEntry *e = dimensions.FindValue(item.left(colon).trimmed());
        if (!e)
            continue;
        const QByteArray values = KVQValueList(item.mid(colon + 1));
        if (values.isEmpty())
            continue;
        const QByteArray t = term(e->Value, values);
        others.append(others.isEmpty() ? t : " and" + t);
    }
    if (main.isEmpty() && others.isEmpty())
        return QByteArray();
    if (main.isEmpty())
        return " where " + others;
    if (others.isEmpty())
        return " where " + main;
    return " where " + main + " and " + others;
}

double KVQRound4(double x)
{
    std::int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // A double stores its sign apart from its magnitude, so adding to the raw bits enlarges
    // negative values too. This lifts a decimal half stored slightly too low, such as 1.00005,
    // over the limit.
    bits += 512;
    double moved;
    std::memcpy(&moved, &bits, sizeof moved);
    double whole;
    const double fraction = std::modf(moved, &whole);
    std::int64_t t = std::int64_t(fraction * 100000);
    // The division below cuts off the last digit, so adding 10 carries into the fourth decimal:
    // 1.00005 gives t = 5, then 15, then 1, hence 1.0001.
    if (t % 10 >= 5)
        t += 10;
    else if (t % 10 <= -5)
        t -= 10;
    return double(t / 10) / 10000 + whole;
}

// "0.0000": four decimals, by the engine's one rounding.
QByteArray KVQFixed4(double value) { return figureText(value, 4).toLatin1(); }

const QList<QByteArray> &KVQDimensionColumns()
{
    // Callers store positions in this list as column numbers, so its order has to stay fixed.
    static const QList<QByteArray> columns{"qtytypename",      "verticalposition", "floorname",
                                           "walltypename",     "elementgroupname", "elementtypename"};
    return columns;
}

namespace {

// The values of a list text, as KVQValueList writes them, unquoted.
QList<QByteArray> values(const QByteArray &text)
{
    if (text.isEmpty())
        return {};
    if (!text.contains(','))
        return {text};
    QList<QByteArray> out;
    for (const QByteArray &item : text.split(','))
        out.append(item.trimmed());
    return out;
}

} // namespace

// Follows KVQWhereClause step by step; a change to the fallback, the splitting or the trimming in
// one has to be made in the other.
TKVQTerms KVQWhereTerms(const TStrKeyStrHash &dimensions, const QByteArray &qtyElementName,
                        const QByteArray &dimName, const QByteArray &dimOptionValue, const QByteArray &otherDim)
{
    TKVQTerms terms;
    auto column = [](const QByteArray &name) { return KVQDimensionColumns().indexOf(name); };
    if (const TStrKeyStrHash::TEntry *e = dimensions.FindValue(dimName)) {
        QList<QByteArray> v = values(dimOptionValue);
        if (v.isEmpty())
            v = values(qtyElementName);
        if (!v.isEmpty())
            terms.append({column(e->Value), v});
    }
    for (const QByteArray &item : otherDim.split(';')) {
        const int colon = item.indexOf(':');
        if (colon < 0)
            continue;
        const TStrKeyStrHash::TEntry *e = dimensions.FindValue(item.left(colon).trimmed());
        if (!e)
            continue;
        const QList<QByteArray> v = values(item.mid(colon + 1));
        if (!v.isEmpty())
            terms.append({column(e->Value), v});
    }
    return terms;
}

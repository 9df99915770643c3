#pragma once
// What the pricing readers share: statements over a cost-type list, the fields of one resource
// detail row, and the test that a name from a pricing file is a plain field name.
#include "ktb/ktb.h"
#include <QString>
#include <QVariantList>

namespace ygzkce {

// The pattern with "{types}" replaced by the cost-type list (the readers' own constants such as
// "2,4,5"; anything but digits and commas is dropped) and %1... filled by ktbStatement.
inline QString costTypeStatement(QString pattern, const QString &costTypes, const QVariantList &values)
{
    QString list;
    for (const QChar c : costTypes)
        if (c.isDigit() || c == QLatin1Char(','))
            list += c;
    pattern.replace(QStringLiteral("{types}"), list);
    return values.isEmpty() ? pattern : ktbStatement(pattern, values);
}

// Letters, digits and underscores, not starting with a digit.
inline bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name)
        if (!(c == QLatin1Char('_') || (c.unicode() < 0x80 && c.isLetterOrNumber())))
            return false;
    return true;
}

struct DetailRow {
    int dbid = 0;
    int dbItemID = 0;
    QString code;
    QString description;
    int costTypeID = 0;
    double marketAmount = 0;
};

inline DetailRow detailOf(const KTBRecord &row)
{
    DetailRow d;
    d.dbid = row.asInteger(QStringLiteral("DBID"));
    d.dbItemID = row.asInteger(QStringLiteral("DBItemID"));
    d.code = row.asString(QStringLiteral("Code"));
    d.description = row.asString(QStringLiteral("Description"));
    d.costTypeID = row.asInteger(QStringLiteral("CostTypeID"));
    d.marketAmount = row.asFloat(QStringLiteral("MarketAmount"));
    return d;
}

// The tax-excluded amount of a tax-included one.
inline double taxExcluded(double amount, double rate) { return amount / (rate + 1); }

} // namespace ygzkce

#pragma once
// What the pricing readers share: statements over a cost-type list, the fields of one resource
// detail row, and the test that a name from a pricing file is a plain field name.
#include "ktb/ktb.h"
#include "kvncommon/kvnfiguretext.h"
#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVector>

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

// One row of a unit in a detail table: the fields as the getters read them (a null reads 0 or
// empty), and which of the two that statements test had no value.
struct UnitDetail {
    DetailRow row;
    bool costTypeNull = false;
    bool amountNull = false;
};

// The cost types of a list such as "2,4,5".
inline QVector<int> costTypeList(const QString &costTypes)
{
    QVector<int> types;
    for (const QString &part : costTypes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int type = part.trimmed().toInt(&ok);
        if (ok)
            types << type;
    }
    return types;
}

// What "(CostTypeID in [types])" says of the row: a cost type without a value is in no list.
inline bool hasCostType(const UnitDetail &detail, const QVector<int> &types)
{
    return !detail.costTypeNull && types.contains(detail.row.costTypeID);
}

// The rows of one bid node in the detail tables of a conversion model, in table order, each table
// read once: they answer every statement of the form "... where (CostTypeID in [types]) and
// (BidNodeID=id)" that a reader runs per cost type, without a scan of the whole table per
// statement. The cache holds for one read, while the detail tables do not change.
class UnitDetails {
public:
    void reset() { m_tables.clear(); }
    // Null when the model has no such table: the statements then run (and raise) as before.
    const QVector<UnitDetail> *rows(const KTBModel &model, const QString &table, int bidNodeID)
    {
        const auto found = m_tables.constFind(table);
        if (found != m_tables.constEnd())
            return &found.value();
        const KTBTable details = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), table);
        if (details.isNull())
            return nullptr;
        const int dbid = details.fieldIndex(QStringLiteral("DBID"));
        const int item = details.fieldIndex(QStringLiteral("DBItemID"));
        const int code = details.fieldIndex(QStringLiteral("Code"));
        const int description = details.fieldIndex(QStringLiteral("Description"));
        const int costType = details.fieldIndex(QStringLiteral("CostTypeID"));
        const int amount = details.fieldIndex(QStringLiteral("MarketAmount"));
        // A sum statement over a field of another type than a float gives its own rounding.
        const KTBFieldSchema amountField = details.schema().findFieldSchema(QStringLiteral("MarketAmount"));
        if (dbid < 0 || item < 0 || code < 0 || description < 0 || costType < 0 || amount < 0 ||
            details.fieldIndex(QStringLiteral("BidNodeID")) < 0 || amountField.isNull() ||
            amountField.dataType() != dtDouble)
            return nullptr;
        QVector<UnitDetail> &rows = m_tables[table];
        // The unit's records come through the table's lookup by value, in table order.
        const KTBRecordList list = details.createRecordList(QStringLiteral("BidNodeID=%1").arg(bidNodeID));
        const int count = list.isNull() ? 0 : list.count();
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            const KTBRecord record = list.records(i);
            UnitDetail d;
            d.row.dbid = record.asIntegerOf(dbid);
            d.row.dbItemID = record.asIntegerOf(item);
            d.row.code = record.asStringOf(code);
            d.row.description = record.asStringOf(description);
            d.row.costTypeID = record.asIntegerOf(costType);
            d.row.marketAmount = record.asFloatOf(amount);
            d.costTypeNull = record.isNullOf(costType);
            d.amountNull = record.isNullOf(amount);
            rows.append(d);
        }
        return &rows;
    }

private:
    QHash<QString, QVector<UnitDetail>> m_tables;
};

// What "select <table>.MarketAmount[(CostTypeID in [types]) and (BidNodeID=id)].sum" gives: the
// amounts with a value, added in table order.
inline double marketAmountSum(const QVector<UnitDetail> &rows, const QString &costTypes)
{
    const QVector<int> types = costTypeList(costTypes);
    FigureTotal sum;
    for (const UnitDetail &d : rows)
        if (hasCostType(d, types) && !d.amountNull)
            sum += d.row.marketAmount;
    return sum.value();
}

// The tax-excluded amount of a tax-included one.
inline double taxExcluded(double amount, double rate) { return amount / (rate + 1); }

} // namespace ygzkce

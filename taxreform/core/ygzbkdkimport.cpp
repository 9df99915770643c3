#include "ygzbkdkimport.h"
#include "kvncommon/kvnfiguretext.h"
#include <QStringList>

YGZBkdkImport::~YGZBkdkImport() { m_model = KTBModel(); }

void YGZBkdkImport::exec()
{
    if (!project() || m_model.isNull())
        return;
    const KTBModel special = project()->regionalSpecialModel();
    const KTBTable scripts = special.findTable(QStringLiteral("DB"), QStringLiteral("SpecialScript"));
    if (scripts.isNull())
        return;
    KTBRecord bkdk;
    for (int i = 0; i < scripts.recordCount() && bkdk.isNull(); ++i)
        if (scripts.records(i).asString(QStringLiteral("Code")) == QLatin1String("Bkdk"))
            bkdk = scripts.records(i);
    if (bkdk.isNull())
        return;
    for (const QString &name : bkdk.asString(QStringLiteral("TableName")).split(QLatin1Char(',')))
        if (name.isEmpty() || special.findTable(QStringLiteral("DB"), name).isNull())
            return;
    const KTBTable rows = special.executeSQL(bkdk.asString(QStringLiteral("Script")));
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord r = rows.records(i);
        if (r.fieldCount() < 7)
            continue;
        // Amounts add up as figures; the rate is a single-precision figure, kept by its own digits.
        const KTBRecord row = findOrAddRow(int(r.asInt64Of(0)), int(r.asInt64Of(1)), r.asStringOf(2), r.asStringOf(3),
                                           float(r.asFloatOf(6)));
        row.setAsFloat(QStringLiteral("Amount_Sales"), figureSum(row.asFloat(QStringLiteral("Amount_Sales")), r.asFloatOf(4)));
        row.setAsFloat(QStringLiteral("Amount_Added"), figureSum(row.asFloat(QStringLiteral("Amount_Added")), r.asFloatOf(5)));
    }
}

KTBRecord YGZBkdkImport::findOrAddRow(int dbid, int dbItemID, const QString &code, const QString &description, float rate)
{
    const KTBTable table = project()->ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord row = table.records(i);
        if (row.asInteger(QStringLiteral("DBID")) == dbid && row.asInteger(QStringLiteral("DBItemID")) == dbItemID &&
            row.asString(QStringLiteral("Code")) == code)
            return row;
    }
    KTBRecord row = table.newRecord();
    row.setAsInteger(QStringLiteral("DBID"), dbid);
    row.setAsInteger(QStringLiteral("DBItemID"), dbItemID);
    row.setAsString(QStringLiteral("Code"), code);
    row.setAsString(QStringLiteral("Description"), description);
    row.setAsFloat(QStringLiteral("Rate"), figureOf(rate));
    row.setAsFloat(QStringLiteral("Amount_Sales"), 0.0);
    row.setAsFloat(QStringLiteral("Amount_Added"), 0.0);
    table.append(row);
    return row;
}

#include "ygzkcedeductiblereader.h"
#include "ygzkcereader.h"
#include "ygzproject.h"

YGZKCEDeductibleReader::YGZKCEDeductibleReader(QObject *parent) : QObject(parent) {}

YGZKCEDeductibleReader::~YGZKCEDeductibleReader() { m_model = KTBModel(); }

void YGZKCEDeductibleReader::setProject(YGZProject *project)
{
    m_project = project;
    m_model = project ? project->ygzModel() : KTBModel();
}

void YGZKCEDeductibleReader::read()
{
    if (m_model.isNull())
        return;
    readFbfx();
    readCsxm();
}

void YGZKCEDeductibleReader::readFbfx() { readDetails(QStringLiteral("FBFX_LMMDetail"), 0, true); }

void YGZKCEDeductibleReader::readCsxm() { readDetails(QStringLiteral("CSXM_LMMDetail"), 1, false); }

double YGZKCEDeductibleReader::sumOf(const QString &statement)
{
    const KTBTable result = m_model.executeSQL(statement, false);
    if (result.isNull() || result.recordCount() < 1)
        return 0;
    return result.records(0).asFloat(QStringLiteral("SumAmount"));
}

void YGZKCEDeductibleReader::readDetails(const QString &table, int origin, bool byDescription)
{
    const KTBTable target = m_model.findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
    const KTBTable materials = m_model.executeSQL(
        QStringLiteral("select distinct DBID, DBItemID, Code, Description FROM %1 where CostTypeID in [2,4,5]").arg(table),
        false);
    const int count = materials.isNull() || target.isNull() ? 0 : materials.recordCount();
    const YGZMaterialRates rates(m_model);
    for (int i = 0; i < count; ++i) {
        const KTBRecord material = materials.records(i);
        const int dbid = material.asInteger(QStringLiteral("DBID"));
        const int dbItemID = material.asInteger(QStringLiteral("DBItemID"));
        const QString code = material.asString(QStringLiteral("Code"));
        const QString description = material.asString(QStringLiteral("Description"));
        double rate = 0;
        bool deductible = true;
        rates.lookup(dbid, dbItemID, code, &rate, &deductible, description);
        if (deductible)
            continue;
        // Amounts stay double; the rate keeps its single precision.
        QString byMaterial = QStringLiteral("select {table}.MarketAmount[(DBID=%1) and (DBItemID=%2) and (Code='%3') and "
                                            "(Description='%4')].sum as SumAmount FROM {table} top 1");
        double amount = sumOf(ktbStatement(byMaterial.replace(QStringLiteral("{table}"), table),
                                           {dbid, dbItemID, code, description}));
        if (amount == 0 && byDescription) {
            QString byName = QStringLiteral(
                "select {table}.MarketAmount[(Description='%1')].sum as SumAmount FROM {table} top 1");
            amount = sumOf(ktbStatement(byName.replace(QStringLiteral("{table}"), table), {description}));
        }
        const double singleRate = double(float(rate));
        KTBRecord row = target.newRecord();
        row.setAsInteger(QStringLiteral("DBID"), dbid);
        row.setAsInteger(QStringLiteral("DBItemID"), dbItemID);
        row.setAsString(QStringLiteral("Code"), code);
        row.setAsString(QStringLiteral("Description"), description);
        row.setAsFloat(QStringLiteral("Amount_Sales"), amount);
        row.setAsFloat(QStringLiteral("Amount_Added"), amount / (singleRate + 1));
        row.setAsInteger(QStringLiteral("CLLY"), origin);
        target.append(row);
    }
}

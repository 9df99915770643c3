#include "ygzdataexchange.h"
#include "global/kglobalfuncs.h"
#include <QLocale>

namespace YGZ {

namespace {

KTBTable dbTableOf(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// The fee-file names of the bid node; both empty when it has no record.
void readFeeFileNames(const KTBModel &model, int bidNodeID, QString &yys, QString &zzs)
{
    const KTBRecord node = dbTableOf(model, "BidNode").locate(QStringLiteral("BidNodeID"), bidNodeID);
    if (node.isNull())
        return;
    yys = node.asString(QStringLiteral("YysFYFileName"));
    zzs = node.asString(QStringLiteral("ZzsFYFileName"));
}

KTBModel specialModelOf(const YGZProject *project) { return project ? project->regionalSpecialModel() : KTBModel(); }

} // namespace

// ---- YGZDataExchange ----

YGZDataExchange::~YGZDataExchange() { m_model = KTBModel(); }

void YGZDataExchange::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    reload();
}

void YGZDataExchange::setBidNodeID(int bidNodeID)
{
    m_bidNodeID = bidNodeID;
    reload();
}

void YGZDataExchange::reload()
{
    if (m_bidNodeID == -1 || !project())
        return;
    m_model = project()->ygzModel();
    readFeeFileNames(m_model, m_bidNodeID, m_yysFYFileName, m_zzsFYFileName);
}

void YGZDataExchange::exec()
{
    const KTBModel special = specialModelOf(project());
    // A province without the mapping table has nothing to carry over.
    if (special.isNull() || dbTableOf(special, "DataExchange").isNull())
        return;
    const KTBTable rows = special.executeSQL(
        ktbStatement(QStringLiteral("select * from DataExchange where (YysFYFileName='%1') \t\t\t\tand (ZzsFYFileName='%2')"),
                     {m_yysFYFileName, m_zzsFYFileName}));
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord row = rows.records(i);
        copyAmount(row.asString(QStringLiteral("YysCostCode")), row.asString(QStringLiteral("ZzsCostCode")));
    }
}

void YGZDataExchange::copyAmount(const QString &yysCostCode, const QString &zzsCostCode)
{
    if (m_model.isNull())
        return;
    const KTBTable found = m_model.executeSQL(
        ktbStatement(QStringLiteral("select * from Summary where (BidNodeID=%1) and (RateType=0) and (CostCode='%2')"),
                     {m_bidNodeID, yysCostCode}));
    if (found.recordCount() < 1)
        return;
    const double amount = found.records(0).asFloat(QStringLiteral("Amount"));
    const KTBTable summary = dbTableOf(m_model, "Summary");
    for (int i = 0; i < summary.recordCount(); ++i) {
        const KTBRecord line = summary.records(i);
        if (line.asInteger(QStringLiteral("BidNodeID")) == m_bidNodeID && line.asInteger(QStringLiteral("RateType")) == 1 &&
            line.asString(QStringLiteral("CostCode")) == zzsCostCode)
            line.setAsFloat(QStringLiteral("Amount"), amount);
    }
}

// ---- ZZSUpdate ----

ZZSUpdate::~ZZSUpdate() { m_model = KTBModel(); }

void ZZSUpdate::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_model = project ? project->ygzModel() : KTBModel();
}

void ZZSUpdate::reload()
{
    if (m_bidNodeID == -1 || !project())
        return;
    readFeeFileNames(m_model, m_bidNodeID, m_yysFYFileName, m_zzsFYFileName);
}

QList<int> ZZSUpdate::updateIDs() const
{
    QList<int> ids;
    const KTBTable rows = specialModelOf(project()).executeSQL(ktbStatement(
        QStringLiteral("select * from ZZSUpdate where (YysFYFileName='%1') \t\t\t\t\t\t\t\t and (ZzsFYFileName='%2')"),
        {m_yysFYFileName, m_zzsFYFileName}));
    for (int i = 0; i < rows.recordCount(); ++i)
        ids << rows.records(i).asInteger(QStringLiteral("ZZSUpdateID"));
    return ids;
}

int ZZSUpdate::summaryID(int bidNodeID, const QString &costCode, int rateType) const
{
    const KTBTable rows = m_model.executeSQL(ktbStatement(
        QStringLiteral("select * from Summary where (BidNodeID=%1) \t\t\t\t\t\t and (CostCode='%2') and (RateType=%3)"),
        {bidNodeID, costCode, rateType}));
    return rows.recordCount() < 1 ? -1 : rows.records(0).asInteger(QStringLiteral("SummaryID"));
}

void ZZSUpdate::exec()
{
    if (!project() || m_bidNodeID == -1)
        return;
    writeLog(QStringLiteral("+++ ZZSUpdate::exec"));
    reload();
    const KTBTable updates = dbTableOf(specialModelOf(project()), "ZZSUpdate");
    const KTBTable summary = dbTableOf(m_model, "Summary");
    if (updates.isNull() || summary.isNull())
        return;
    for (const int id : updateIDs()) {
        const KTBRecord row = updates.locate(QStringLiteral("ZZSUpdateID"), id);
        if (row.isNull())
            continue;
        const int yysID = summaryID(m_bidNodeID, row.asString(QStringLiteral("YysCostCode")), 0);
        const int zzsID = summaryID(m_bidNodeID, row.asString(QStringLiteral("ZzsCostCode")), 1);
        if (yysID == -1 || zzsID == -1)
            continue;
        const KTBRecord yysLine = summary.locate(QStringLiteral("SummaryID"), yysID);
        const KTBRecord zzsLine = summary.locate(QStringLiteral("SummaryID"), zzsID);
        const double dYYS = yysLine.asFloat(QStringLiteral("Amount"));
        row.setAsFloat(QStringLiteral("YYS"), dYYS);
        writeLog(QStringLiteral("ZZSUpdate::exec dYYS = %1").arg(dYYS, 0, 'g', QLocale::FloatingPointShortest));
        if (row.asFloat(QStringLiteral("GXHZZS")) == 0.0) {
            zzsLine.setAsFloat(QStringLiteral("Amount"), 0.0);
            zzsLine.setAsString(QStringLiteral("BaseAmount"), QString());
        }
    }
    writeLog(QStringLiteral("--- ZZSUpdate::exec"));
}

} // namespace YGZ

#include "ygzscriptpreprocess.h"
#include "global/kglobalfuncs.h"
#include <exception>

YGZScriptPreprocess::~YGZScriptPreprocess() = default;

KTBModel YGZScriptPreprocess::specialModel() const { return project() ? project()->regionalSpecialModel() : KTBModel(); }

KTBTable YGZScriptPreprocess::specialTable(const QString &name) const
{
    return specialModel().findTable(QStringLiteral("DB"), name);
}

QStringList YGZScriptPreprocess::requiredTables() const
{
    const KTBTable rows = specialTable(QStringLiteral("ScriptPreprocess"));
    if (!project() || rows.recordCount() < 1)
        return {};
    QStringList names{QStringLiteral("Resource"),       QStringLiteral("MixResLMMDetail"), QStringLiteral("FBFX:LMMDetail"),
                      QStringLiteral("CSXM:LMMDetail"), QStringLiteral("FBFX:NormItem"),   QStringLiteral("CSXM:NormItem")};
    for (int i = 0; i < rows.recordCount(); ++i)
        for (const QString &part : rows.records(i).asString(QStringLiteral("TableName")).split(QLatin1Char(',')))
            if (!part.isEmpty() && !names.contains(part, Qt::CaseSensitive))
                names << part;
    return names;
}

void YGZScriptPreprocess::exec()
{
    if (!project() || specialTable(QStringLiteral("ScriptPreprocess")).recordCount() < 1)
        return;
    expandMixedResources(QStringLiteral("FBFX:LMMDetail"));
    expandMixedResources(QStringLiteral("CSXM:LMMDetail"));
    runScripts();
    fillProjectTrade();
}

void YGZScriptPreprocess::expandMixedResources(const QString &table)
{
    const KTBTable usage = specialTable(table);
    const KTBTable components = specialTable(QStringLiteral("MixResLMMDetail"));
    if (!project() || usage.isNull() || components.isNull())
        return;
    // Fixed before any component row is added.
    const KTBRecordList masters = usage.createRecordList(QStringLiteral("~ResID.NeedListDetail"));
    for (int i = 0; i < masters.count(); ++i)
        expandRecord(masters.records(i), usage, components);
    specialModel().executeSQL(QStringLiteral("delete from %1 where ~ResID.NeedListDetail").arg(table));
}

void YGZScriptPreprocess::expandRecord(const KTBRecord &master, const KTBTable &table, const KTBTable &components)
{
    const int resource = master.asInteger(QStringLiteral("ResID"));
    const double usage = master.asFloat(QStringLiteral("Usage"));
    const double quantity = master.asFloat(QStringLiteral("Quantity"));
    const int normItem = master.asInteger(QStringLiteral("NormItemID"));
    const KTBRecordList parts = components.createRecordList(QStringLiteral("MasterResID=%1").arg(resource));
    for (int i = 0; i < parts.count(); ++i) {
        const KTBRecord part = parts.records(i);
        const double share = part.asFloat(QStringLiteral("Usage"));
        KTBRecord row = table.newRecord();
        row.setAsInteger(QStringLiteral("ResID"), part.asInteger(QStringLiteral("ResID")));
        row.setAsFloat(QStringLiteral("Usage"), share * usage);
        row.setAsFloat(QStringLiteral("Quantity"), share * quantity);
        row.setAsInteger(QStringLiteral("NormItemID"), normItem);
        table.append(row);
    }
}

void YGZScriptPreprocess::runScripts()
{
    const KTBTable rows = specialTable(QStringLiteral("ScriptPreprocess"));
    if (!project() || rows.recordCount() < 1 || rows.schema().findFieldSchema(QStringLiteral("PreprocessFlag")).isNull() ||
        rows.schema().findFieldSchema(QStringLiteral("Script")).isNull())
        return;
    const KTBRecordList scripts = rows.createRecordList(QStringLiteral("PreprocessFlag=2"));
    const KTBModel model = specialModel();
    for (int i = 0; i < scripts.count(); ++i) {
        const QString script = scripts.records(i).asString(QStringLiteral("Script"));
        if (script.isEmpty())
            continue;
        QString error;
        try {
            model.executeSQL(script);
            continue;
        } catch (const KVNException &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("未知异常");
        }
        writeLog(script);
        writeLog(error);
    }
}

void YGZScriptPreprocess::fillProjectTrade()
{
    const KTBTable trades = specialTable(QStringLiteral("ProjectTrade"));
    const KTBTable methods = specialTable(QStringLiteral("ZHDJJSFS"));
    for (const char *name : {"FBFX:NormItem", "CSXM:NormItem", "FBFX:BQItem", "CSXM:MeasureItem"})
        if (specialTable(QString::fromLatin1(name)).isNull())
            return;
    // Without a row there is no method to choose by.
    if (trades.isNull() || methods.recordCount() < 1)
        return;
    const int method = methods.records(0).asInteger(QStringLiteral("JSFS"));
    const QString statement =
        method == 0 ? QStringLiteral("select distinct  TradeSummaryID \t\t\t  FROM (                 \t\t\t  \t\t\t  select  TradeSummaryID \t\t\t  from FBFX:NormItem     \t\t\t  union all                  \t\t\t  select  TradeSummaryID \t\t\t  from CSXM:NormItem     \t\t\t  \t\t\t  ) where not isnull(TradeSummaryID)")
                    : QStringLiteral("select distinct  TradeSummaryID \t\t\t FROM (                 \t\t\t select  TradeSummaryID \t\t\t from FBFX:BQItem       \t\t\t \t\t\t union all                  \t\t\t \t\t\t select  TradeSummaryID \t\t\t from CSXM:MeasureItem  \t\t\t \t\t\t ) where not isnull(TradeSummaryID)");
    const KTBTable found = specialModel().executeSQL(statement);
    for (int i = 0; i < found.recordCount(); ++i) {
        KTBRecord row = trades.newRecord();
        row.setAsInteger(QStringLiteral("TradeSummaryID"), found.records(i).asInteger(QStringLiteral("TradeSummaryID")));
        trades.append(row);
    }
}

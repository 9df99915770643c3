#include "yprojecthandler.h"
#include "ktb/ktbexceptions.h"
#include "result/ygzmodelreaders.h"
#include "ygzbkdkimport.h"
#include "ygzdataexchange.h"
#include "ygzdatagetter.h"
#include "ygzfyloader.h"
#include "ygzgrossratecommander.h"
#include "ygzkcedeductiblereader.h"
#include "ygzkcezzsreader.h"
#include "ygzprogress.h"
#include "ygzproject.h"
#include "ygzspecialcost.h"
#include "ygzsummary.h"
#include <QDebug>
#include <QFileInfo>
#include <QMutex>
#include <cmath>
#include <exception>

namespace yprojecthandler_detail {

QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

YProjectHandler::StepHook &stepHook()
{
    static YProjectHandler::StepHook hook;
    return hook;
}

template <class Reader>
void runReader(Reader &reader, IYGZKCEReaderDelegate *delegate, YGZProject *project, const KTBModel &unitModel, int bidNodeID)
{
    reader.setDelegate(delegate);
    reader.setProject(project);
    reader.setBusinessModel(unitModel);
    reader.setBidNodeID(bidNodeID);
    reader.read();
}

template <class Summary>
void runSummary(Summary &summary, YGZProject *project, const KTBModel &unitModel, int bidNodeID)
{
    summary.setProject(project);
    summary.setBidNodeID(bidNodeID);
    summary.setBusinessModel(unitModel);
    summary.loadTemplate();
}

template <class Loader>
void runLoader(Loader &loader, YGZProject *project, const KTBModel *unitModel, int bidNodeID)
{
    loader.setBidNodeID(bidNodeID);
    if (unitModel)
        loader.setUnitModel(*unitModel);
    loader.setProject(project);
    loader.load();
}

template <class Reader>
void runSummaryReader(Reader &reader, const QString &macroFile, YGZProject *project, const KTBModel &unitModel, int bidNodeID)
{
    reader.setFeeFile(macroFile);
    reader.setProject(project);
    reader.setBusinessModel(unitModel);
    reader.setBidNodeID(bidNodeID);
    reader.calculate();
}

} // namespace yprojecthandler_detail

namespace yprojph = yprojecthandler_detail;

YProjectHandler::YProjectHandler(KTBModel ygzModel, QObject *parent)
    : QObject(parent), m_progress(new YGZProgressDelegate), m_ygzModel(std::move(ygzModel))
{
}

YProjectHandler::~YProjectHandler()
{
    delete m_progress;
}

void YProjectHandler::setStepHook(StepHook hook)
{
    QMutexLocker lock(&yprojph::hookMutex());
    yprojph::stepHook() = std::move(hook);
}

void YProjectHandler::step(const char *name, int bidNodeID)
{
    StepHook hook;
    {
        QMutexLocker lock(&yprojph::hookMutex());
        hook = yprojph::stepHook();
    }
    if (hook)
        hook(QString::fromLatin1(name), bidNodeID);
}

void YProjectHandler::onStep(QString step)
{
    Q_UNUSED(step);
}

void YProjectHandler::onProgress(double value)
{
    reportProgress(m_stepBase + m_stepWidth * value / 100);
}

void YProjectHandler::reportProgress(double value)
{
    qDebug() << "....." << value;
    m_progress->setValue(static_cast<int>(std::trunc(value)));
}

void YProjectHandler::calcUnitProjects()
{
    reportProgress(1);
    if (!m_project) {
        reportProgress(95);
        reportProgress(99);
        return;
    }
    const KTBTable nodes = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    m_stepBase = 1;
    int count = 0;
    for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            ++count;
    // Without a unit project the width is never used.
    m_stepWidth = count > 0 ? std::trunc((100 - m_stepBase - 5) / count / 3) : 0;

    const int province = m_project->provinceIndex();
    const QString provinceName = m_project->province();
    for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i) {
        const KTBRecord node = nodes.records(i);
        if (node.asInteger(QStringLiteral("NodeType")) != 2)
            continue;
        const QString unitFile = node.asString(QStringLiteral("NodeFileName"));
        const int dbID = node.asInteger(QStringLiteral("DBID"));
        if (unitFile.isEmpty() || !QFileInfo(unitFile).isFile())
            continue;
        KTBModel unitModel;
        if (!loadModelFile(unitModel, unitFile, true))
            continue;
        const int bidNodeID = node.asInteger(QStringLiteral("BidNodeID"));
        // A step that raises ends only its unit: the others still convert and the end is signalled.
        try {
            if (province == 0 || province == 1) {
                readFBFXMarketAmounts(unitModel, bidNodeID, dbID);
                readCSXMMarketAmounts(unitModel, bidNodeID, dbID);
            }
            m_stepBase += m_stepWidth;
            if (provinceName == QStringLiteral("北京"))
                calcBeijing(unitModel, bidNodeID, unitFile, false);
            else if (provinceName == QStringLiteral("重庆"))
                calcBeijing(unitModel, bidNodeID, unitFile, true);
            else if (province == 5 || province == 6 || province == 7 || province == 9 || province == 12) {
                calcXinjiang(unitModel, bidNodeID, unitFile);
                calcHeilongjiang(unitModel, bidNodeID, unitFile);
                calcGansu(unitModel, bidNodeID, unitFile);
                calcHenan(unitModel, bidNodeID, unitFile);
                calcHubei(unitModel, bidNodeID, unitFile);
            } else
                calcGeneral(unitModel, bidNodeID, unitFile);
        } catch (const KVNException &e) {
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "skipped:" << e.message();
            m_project->addUnitMessage(bidNodeID, e.message());
        } catch (const std::exception &e) {
            const QString message = QString::fromLocal8Bit(e.what());
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "skipped:" << message;
            m_project->addUnitMessage(bidNodeID, message);
        } catch (...) {
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "skipped";
            m_project->addUnitMessage(bidNodeID, QStringLiteral("unknown failure"));
        }
    }
    reportProgress(95);
    if (province == 0 || province == 1) {
        try {
            step("deductible", -1);
            YGZKCEDeductibleReader reader;
            reader.setProject(m_project);
            reader.read();
        } catch (const KVNException &e) {
            qDebug() << "YProjectHandler: the deductible list failed:" << e.message();
            m_project->addUnitMessage(-1, e.message());
        } catch (const std::exception &e) {
            qDebug() << "YProjectHandler: the deductible list failed:" << e.what();
            m_project->addUnitMessage(-1, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            m_project->addUnitMessage(-1, QStringLiteral("unknown failure"));
        }
    }
    reportProgress(99);
}

void YProjectHandler::readFBFXMarketAmounts(KTBModel &unitModel, int bidNodeID, int dbID)
{
    readMarketAmounts(unitModel, QStringLiteral("BQResQuantity"), "FBFX_LMMDetail", bidNodeID, dbID);
}

void YProjectHandler::readCSXMMarketAmounts(KTBModel &unitModel, int bidNodeID, int dbID)
{
    readMarketAmounts(unitModel, QStringLiteral("MeasureResQuantity"), "CSXM_LMMDetail", bidNodeID, dbID);
}

void YProjectHandler::readMarketAmounts(KTBModel &unitModel, const QString &quantityField, const char *table, int bidNodeID,
                                        int dbID)
{
    step(table, bidNodeID);
    const KTBTable rows = unitModel.executeSQL(
        QStringLiteral("select DBID, DBItemID, Description, Code, CostTypeID, MarketRate * %1 as MarketAmount FROM Resource "
                       "where (%1<>0) and (not NeedListDetail) and (not IsSysDeltaRes)")
            .arg(quantityField),
        false);
    const KTBTable target = m_ygzModel.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    if (rows.isNull() || target.isNull())
        return;
    const int dbIdAt = rows.fieldIndex(QStringLiteral("DBID"));
    const int itemAt = rows.fieldIndex(QStringLiteral("DBItemID"));
    const int codeAt = rows.fieldIndex(QStringLiteral("Code"));
    const int descriptionAt = rows.fieldIndex(QStringLiteral("Description"));
    const int costTypeAt = rows.fieldIndex(QStringLiteral("CostTypeID"));
    const int amountAt = rows.fieldIndex(QStringLiteral("MarketAmount"));
    // The unit's rows go in as one insertion: one undo step, and no per-row bookkeeping.
    QVector<KTBRecord> records;
    records.reserve(rows.recordCount());
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord row = rows.records(i);
        const KTBRecord record = target.newRecord();
        record.setAsInteger(QStringLiteral("BidNodeID"), bidNodeID);
        record.setAsInteger(QStringLiteral("DBID"), row.isNullOf(dbIdAt) ? dbID : row.asIntegerOf(dbIdAt));
        record.setAsInteger(QStringLiteral("DBItemID"), row.isNullOf(itemAt) ? -1 : row.asIntegerOf(itemAt));
        if (!row.isNullOf(codeAt))
            record.setAsString(QStringLiteral("Code"), row.asStringOf(codeAt));
        if (!row.isNullOf(descriptionAt))
            record.setAsString(QStringLiteral("Description"), row.asStringOf(descriptionAt));
        record.setAsInteger(QStringLiteral("CostTypeID"), row.asIntegerOf(costTypeAt));
        record.setAsFloat(QStringLiteral("MarketAmount"), row.asFloatOf(amountAt));
        records.append(record);
    }
    target.appendRecords(records);
}

bool YProjectHandler::specialCost(KTBModel &unitModel, int bidNodeID)
{
    if (m_project->regionalSpecialModel().isNull())
        return false;
    step("specialcost", bidNodeID);
    YGZ::YGZSpecialCost cost;
    cost.setBusinessModel(unitModel);
    cost.setProject(m_project);
    cost.setBidNodeID(bidNodeID);
    cost.calc();
    return true;
}

QString YProjectHandler::dataGetter(int bidNodeID, const QString &unitFile, bool linked)
{
    step("datagetter", bidNodeID);
    YGZ::YGZDataGetter getter;
    if (linked) {
        getter.setProject(m_project);
        getter.setBidNodeID(bidNodeID);
    }
    KTBModel model = m_ygzModel;
    const QString macroFile = getter.getData(readProvinceConfigFolder(model), unitFile);
    // An unlinked getter cannot list its failure with the unit; the handler does.
    if (!linked && !getter.error().isEmpty())
        m_project->addUnitMessage(bidNodeID, getter.error());
    return macroFile;
}

void YProjectHandler::calcBeijing(KTBModel &unitModel, int bidNodeID, const QString &unitFile, bool chongqing)
{
    if (specialCost(unitModel, bidNodeID))
        m_stepBase += m_stepWidth;
    dataGetter(bidNodeID, unitFile, false);
    step("yysreader", bidNodeID);
    if (chongqing) {
        YGZ::YGZKCEYYSReaderQC yys;
        yprojph::runReader(yys, this, m_project, unitModel, bidNodeID);
        step("zzsreader", bidNodeID);
        YGZ::YGZKCEZZSReaderCQ zzs;
        yprojph::runReader(zzs, this, m_project, unitModel, bidNodeID);
        step("summary", bidNodeID);
        YGZ::YGZSummaryYYSCQ yysSummary;
        yprojph::runSummary(yysSummary, m_project, unitModel, bidNodeID);
        YGZ::YGZSummaryZZS_QC zzsSummary;
        yprojph::runSummary(zzsSummary, m_project, unitModel, bidNodeID);
        return;
    }
    YGZKCEYYSReader yys;
    yprojph::runReader(yys, this, m_project, unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    step("zzsreader", bidNodeID);
    YGZ::YGZKCEZZSReader zzs;
    yprojph::runReader(zzs, this, m_project, unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    step("summary", bidNodeID);
    YGZ::YGZSummaryYYS yysSummary;
    yprojph::runSummary(yysSummary, m_project, unitModel, bidNodeID);
    YGZ::YGZSummaryZZS zzsSummary;
    yprojph::runSummary(zzsSummary, m_project, unitModel, bidNodeID);
}

void YProjectHandler::calcGeneral(KTBModel &unitModel, int bidNodeID, const QString &unitFile)
{
    step("loaders", bidNodeID);
    YGZ::YGZYYSFYLoader yysLoader;
    yprojph::runLoader(yysLoader, m_project, &unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    YGZ::YGZZZSFYLoader zzsLoader;
    yprojph::runLoader(zzsLoader, m_project, &unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    const QString macroFile = dataGetter(bidNodeID, unitFile, false);
    // The result tabs find the unit's macro file here.
    m_project->setValue(bidNodeID, macroFile);
    if (specialCost(unitModel, bidNodeID))
        m_stepBase += m_stepWidth;
    step("summary", bidNodeID);
    YGZ::YGZSummaryYYSReader yys;
    yprojph::runSummaryReader(yys, macroFile, m_project, unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    if (!m_project->regionalSpecialModel().isNull()) {
        YGZ::YGZDataExchange exchange;
        exchange.setBidNodeID(bidNodeID);
        exchange.setProject(m_project);
        exchange.exec();
        m_stepBase += m_stepWidth;
    }
    YGZ::YGZSummaryZZSReader zzs;
    yprojph::runSummaryReader(zzs, macroFile, m_project, unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    step("import", bidNodeID);
    YGZBkdkImport import;
    import.setModel(unitModel);
    import.setProject(m_project);
    import.exec();
    m_stepBase += m_stepWidth;
}

void YProjectHandler::calcXinjiang(KTBModel &unitModel, int bidNodeID, QString unitFile)
{
    calcRegional(9, unitModel, bidNodeID, unitFile);
}

void YProjectHandler::calcHeilongjiang(KTBModel &unitModel, int bidNodeID, QString unitFile)
{
    calcRegional(6, unitModel, bidNodeID, unitFile);
}

void YProjectHandler::calcGansu(KTBModel &unitModel, int bidNodeID, QString unitFile)
{
    calcRegional(7, unitModel, bidNodeID, unitFile);
}

void YProjectHandler::calcHenan(KTBModel &unitModel, int bidNodeID, QString unitFile)
{
    calcRegional(5, unitModel, bidNodeID, unitFile);
}

void YProjectHandler::calcHubei(KTBModel &unitModel, int bidNodeID, QString unitFile)
{
    calcRegional(12, unitModel, bidNodeID, unitFile);
}

// The five regional sequences differ only in their loaders, the getter's link, the gross rates of
// 黑龙江 and which progress they report.
void YProjectHandler::calcRegional(int province, KTBModel &unitModel, int bidNodeID, const QString &unitFile)
{
    if (m_project->provinceIndex() != province)
        return;
    const bool special = !m_project->regionalSpecialModel().isNull();
    if ((province == 6 || province == 5 || province == 12) && !special)
        return;
    const bool gansu = province == 7;
    const bool xinjiangLoaders = province == 9 || province == 7;
    auto progress = [&](double value) {
        if (!gansu)
            onProgress(value);
    };
    progress(10);
    if (province == 6) {
        step("grossrate", bidNodeID);
        YGZ::YGZGrossRateCommander commander;
        commander.setUnitModel(unitModel);
        commander.setProject(m_project);
        commander.setBidNodeID(bidNodeID);
        commander.run();
    }
    step("loaders", bidNodeID);
    if (xinjiangLoaders) {
        YGZ::YGZFYLoaderXJ_YYS yys;
        yprojph::runLoader(yys, m_project, nullptr, bidNodeID);
        YGZ::YGZFYLoaderXJ_ZZS zzs;
        yprojph::runLoader(zzs, m_project, nullptr, bidNodeID);
    } else {
        YGZ::YGZYYSFYLoader yys;
        yprojph::runLoader(yys, m_project, nullptr, bidNodeID);
        YGZ::YGZZZSFYLoader zzs;
        yprojph::runLoader(zzs, m_project, nullptr, bidNodeID);
    }
    if (province != 9)
        progress(20);
    const QString macroFile = dataGetter(bidNodeID, unitFile, province != 9);
    progress(province == 9 ? 30 : 50);
    step("alias", bidNodeID);
    YGZ::YGZMacroAlias alias;
    alias.setMacroFile(macroFile);
    alias.setProject(m_project);
    alias.exec();
    specialCost(unitModel, bidNodeID);
    progress(90);
    step("summary", bidNodeID);
    YGZ::YGZSummaryYYSReader yysReader;
    yprojph::runSummaryReader(yysReader, macroFile, m_project, unitModel, bidNodeID);
    if (!m_project->regionalSpecialModel().isNull()) {
        YGZ::YGZDataExchange exchange;
        exchange.setBidNodeID(bidNodeID);
        exchange.setProject(m_project);
        exchange.exec();
        YGZ::ZZSUpdate update;
        update.setBidNodeID(bidNodeID);
        update.setProject(m_project);
        update.exec();
    }
    YGZ::YGZSummaryZZSReader zzsReader;
    yprojph::runSummaryReader(zzsReader, macroFile, m_project, unitModel, bidNodeID);
    progress(95);
    step("import", bidNodeID);
    YGZBkdkImport import;
    import.setModel(unitModel);
    import.setProject(m_project);
    import.exec();
    if (province != 9)
        progress(100);
}

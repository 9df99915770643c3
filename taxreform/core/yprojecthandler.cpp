/*
 * Converts the unit projects of a project one after another and then makes the list that spans the
 * whole project. For each unit node it loads the unit's model and takes one of three routes chosen
 * by province: template fee files, a regional sequence, or the general sequence. The routes set up
 * short-lived loaders, readers and summaries that share the project and the bid node ID. In the
 * regional and general routes the macro file must be fetched before the summaries that take it. An
 * exception ends only its unit and becomes a message, and units with messages are removed from the
 * result afterwards.
 */
#include "yprojecthandler.h"
#include "ktb/ktbexceptions.h"
#include "result/ygzmodelreaders.h"
#include "yfilehandler.h"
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
#include <QSet>
#include <cmath>
#include <exception>

namespace yprojecthandler_detail {

// Guards stepHook(): setStepHook() and step() both hold it while they touch the hook, so the hook
// can be replaced while a calculation runs in another thread.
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

// The reader needs its delegate, project, unit model and node before read(), which does the whole
// work inside this call. Callers pass the handler itself as the delegate, so the handler must
// outlive the call.
template <class Reader>
void runReader(Reader &reader, IYGZKCEReaderDelegate *delegate, YGZProject *project, const KTBModel &unitModel, int bidNodeID)
{
    reader.setDelegate(delegate);
    reader.setProject(project);
    reader.setBusinessModel(unitModel);
    reader.setBidNodeID(bidNodeID);
    reader.read();
}

// Template forms start with loadTemplate(), as they first need the lines of a template fee file.
// The readers in runSummaryReader() start with calculate() instead, because the fee-file loaders
// have already supplied their lines.
template <class Summary>
void runSummary(Summary &summary, YGZProject *project, const KTBModel &unitModel, int bidNodeID)
{
    summary.setProject(project);
    summary.setBidNodeID(bidNodeID);
    summary.setBusinessModel(unitModel);
    summary.loadTemplate();
}

// A null unitModel means the loader is given no unit model at all. The regional sequences call it
// that way, while the general sequence passes the model.
template <class Loader>
void runLoader(Loader &loader, YGZProject *project, const KTBModel *unitModel, int bidNodeID)
{
    loader.setBidNodeID(bidNodeID);
    if (unitModel)
        loader.setUnitModel(*unitModel);
    loader.setProject(project);
    loader.load();
}

// One row of the market-amount statement, as the detail tables take it.
struct MarketRow {
    // The flags keep a null apart from a zero or an empty text, because readMarketAmounts() gives
    // each null its own replacement. CostTypeID has no flag and is stored just as asIntegerOf()
    // returns it.
    bool dbIdNull, itemNull, codeNull, descriptionNull;
    int dbId, itemId, costType;
    QString code, description;
    double amount;
};

// Looks each position up once by the column names of the select statement in readMarketAmounts(),
// where MarketAmount is an alias for rate times quantity. A column renamed there must be renamed
// here too.
void takeMarketRows(const KTBTable &result, QVector<MarketRow> &rows)
{
    const int dbIdAt = result.fieldIndex(QStringLiteral("DBID"));
    const int itemAt = result.fieldIndex(QStringLiteral("DBItemID"));
    const int codeAt = result.fieldIndex(QStringLiteral("Code"));
    const int descriptionAt = result.fieldIndex(QStringLiteral("Description"));
    const int costTypeAt = result.fieldIndex(QStringLiteral("CostTypeID"));
    const int amountAt = result.fieldIndex(QStringLiteral("MarketAmount"));
    rows.reserve(result.recordCount());
    for (int i = 0; i < result.recordCount(); ++i) {
        const KTBRecord row = result.records(i);
        // The values fill MarketRow by position: four flags, three integers, two texts, then the
        // amount. Swapping two of the same type still compiles and puts the data in the wrong
        // field.
        rows.append({row.isNullOf(dbIdAt), row.isNullOf(itemAt), row.isNullOf(codeAt), row.isNullOf(descriptionAt),
                     row.asIntegerOf(dbIdAt), row.asIntegerOf(itemAt), row.asIntegerOf(costTypeAt), row.asStringOf(codeAt),
                     row.asStringOf(descriptionAt), row.asFloatOf(amountAt)});
    }
}

// The position of a stored field of one of the types, else -1.
int storedField(const KTBTable &table, const char *name, std::initializer_list<int> types)
{
    // A name the table lacks comes back as a null schema and gives -1, as does a computed field or
    // one of another type. A quantity stored as dtDouble gives its position; the same field stored
    // as an integer gives -1, and readMarketRows() then leaves the unit to the statement.
    const KTBFieldSchema field = table.schema().findFieldSchema(QString::fromLatin1(name));
    if (field.isNull() || field.fieldKind() != fkNormalData)
        return -1;
    for (int type : types)
        if (field.dataType() == type)
            return table.fieldIndex(QString::fromLatin1(name));
    return -1;
}

// The rows the market-amount statement selects, read from the unit's Resource table in its order
// where the statement's terms are plain: stored fields of the types it is written for, and every
// quantity, rate and flag a finite, non-null value, every value a valid one. Anything else (a
// null in the statement's terms, a computed field, a second Resource table) is the statement's
// to judge: false, and it runs instead.
bool readMarketRows(const KTBModel &unitModel, const QString &quantityField, QVector<MarketRow> &rows)
{
    KTBTable resource;
    for (int i = 0; i < unitModel.databaseCount(); ++i) {
        const KTBTable found = unitModel.databases(i).findTable(QStringLiteral("Resource"));
        if (found.isNull())
            continue;
        if (!resource.isNull())
            return false;
        resource = found;
    }
    if (resource.isNull())
        return false;
    const QByteArray quantityName = quantityField.toLatin1();
    const int quantityAt = storedField(resource, quantityName.constData(), {dtDouble});
    const int rateAt = storedField(resource, "MarketRate", {dtDouble});
    const int listedAt = storedField(resource, "NeedListDetail", {dtBoolean});
    const int deltaAt = storedField(resource, "IsSysDeltaRes", {dtBoolean});
    const int dbIdAt = storedField(resource, "DBID", {dtLongInt});
    const int itemAt = storedField(resource, "DBItemID", {dtLongInt});
    const int costTypeAt = storedField(resource, "CostTypeID", {dtLongInt});
    const int codeAt = storedField(resource, "Code", {dtString, dtText});
    const int descriptionAt = storedField(resource, "Description", {dtString, dtText});
    for (int at : {quantityAt, rateAt, listedAt, deltaAt, dbIdAt, itemAt, costTypeAt, codeAt, descriptionAt})
        if (at < 0)
            return false;
    const int count = resource.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = resource.records(i);
        // These four fields decide whether a row is selected and what its amount is, so they are
        // checked in every row reached, also in rows the filter below would skip.
        for (int at : {quantityAt, rateAt, listedAt, deltaAt})
            if (record.isNullOf(at) || record.isInvalidOf(at)) {
                // Rows gathered so far must go before returning false: the caller hands the same
                // vector to takeMarketRows(), which appends, so leftovers would be stored twice.
                rows.clear();
                return false;
            }
        const double quantity = record.asFloatOf(quantityAt);
        const double rate = record.asFloatOf(rateAt);
        if (!std::isfinite(quantity) || !std::isfinite(rate)) {
            rows.clear();
            return false;
        }
        // The statement's "<>" holds floats within 1e-12 of each other for equal.
        if (std::fabs(quantity) < 1e-12 || record.asBooleanOf(listedAt) || record.asBooleanOf(deltaAt))
            continue;
        // Only rows that pass the filter are checked here. A null is allowed in these fields and
        // travels on as a flag, but an invalid value gives the whole table to the statement.
        for (int at : {dbIdAt, itemAt, costTypeAt, codeAt, descriptionAt})
            if (record.isInvalidOf(at)) {
                rows.clear();
                return false;
            }
        // A rate of 40 and a quantity of 2.5 give an amount of 100. The order again follows the
        // members of MarketRow.
        rows.append({record.isNullOf(dbIdAt), record.isNullOf(itemAt), record.isNullOf(codeAt),
                     record.isNullOf(descriptionAt), record.asIntegerOf(dbIdAt), record.asIntegerOf(itemAt),
                     record.asIntegerOf(costTypeAt), record.asStringOf(codeAt), record.asStringOf(descriptionAt),
                     rate * quantity});
    }
    // True with no rows means that no resource matched, which is a valid result; the statement is
    // not run in that case.
    return true;
}

// The macro file is set before calculate(), which is called directly and does all the work. The
// callers run the business-tax reader before the VAT reader, with the data exchange between them
// when there is a regional special model.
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

// The handler owns the progress delegate and deletes it in its destructor, so connections made to
// the delegate end with the handler and nobody else may delete it.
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
    // The hook is copied under the lock and called after the lock is released. A hook may
    // therefore call setStepHook() itself without a deadlock, and a slow one does not block other
    // threads. What it throws passes to the caller of step(), so inside a unit's sequence it ends
    // that unit.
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

// Maps a percentage within the current step onto the whole bar: with a base of 8 and a width of 7,
// a value of 50 gives 11.5, which is shown as 11.
void YProjectHandler::onProgress(double value)
{
    reportProgress(m_stepBase + m_stepWidth * value / 100); // no figure summed: a progress step
}

void YProjectHandler::reportProgress(double value)
{
    qDebug() << "....." << value;
    m_progress->setValue(static_cast<int>(std::trunc(value)));
}

QString YProjectHandler::unitStepFailure()
{
    return QStringLiteral("计算中出错（详情已写入日志）：请确认计价文件完整后重新计算");
}

QString YProjectHandler::deductibleListFailure()
{
    return QStringLiteral("不可抵扣进项税分析表未能生成（详情已写入日志）：请重新计算");
}

// A unit listed as not computed shows no figures: what its steps wrote before they failed goes,
// and so does its node, before the whole-project lists are made. Its message keeps its name.
void YProjectHandler::dropFailedUnits()
{
    const KTBTable nodes = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    if (nodes.isNull())
        return;
    QList<QPair<int, QString>> messages = m_project->unitMessages();
    QSet<int> failed;
    for (auto &message : messages) {
        // A negative ID belongs to a step of the whole project and removes no unit.
        if (message.first < 0)
            continue;
        const KTBRecord node = nodes.locate(QStringLiteral("BidNodeID"), message.first);
        // A message whose node is not found, or is no unit project, keeps its text and removes
        // nothing.
        if (node.isNull() || node.asInteger(QStringLiteral("NodeType")) != 2)
            continue;
        // Any message filed under a unit's node makes the unit count as failed, also one added by
        // a step that went on without throwing. A step that only wants to warn must therefore log
        // instead, or the unit disappears from the result.
        failed.insert(message.first);
        // The name has to be read now, while the node still exists. The prefix test keeps it from
        // being added twice when a message already begins with it.
        const QString name = node.asString(QStringLiteral("NodeName"));
        if (!name.isEmpty() && !message.second.startsWith(name + QStringLiteral("：")))
            message.second = name + QStringLiteral("：") + message.second;
    }
    if (failed.isEmpty())
        return;
    m_project->setUnitMessages(messages);
    for (const char *name : {"Summary", "SalesTax", "AddedTax", "FBFX_LMMDetail", "CSXM_LMMDetail"}) {
        const KTBTable table = m_ygzModel.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
        if (table.isNull() || table.fieldIndex(QStringLiteral("BidNodeID")) < 0)
            continue;
        // Goes from the last row to the first because removing a row moves the later ones down. If
        // row 2 of 5 goes, rows 3 and 4 shift, but they have already been checked; a forward loop
        // would skip one.
        for (int i = table.recordCount() - 1; i >= 0; --i)
            if (failed.contains(table.records(i).asInteger(QStringLiteral("BidNodeID"))))
                table.remove(table.records(i));
    }
    for (int i = nodes.recordCount() - 1; i >= 0; --i)
        if (failed.contains(nodes.records(i).asInteger(QStringLiteral("BidNodeID"))))
            nodes.remove(nodes.records(i));
}

void YProjectHandler::calcUnitProjects()
{
    reportProgress(1);
    if (!m_project) {
        // Without a project the closing progress values are still reported, so a listener sees the
        // same end as after a normal run.
        reportProgress(95);
        reportProgress(99);
        return;
    }
    const KTBTable nodes = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    m_stepBase = 1;
    // Units are counted first so that the range from 1 to 95 can be split into three steps per
    // unit. With 4 units the width is 94 / 4 / 3, cut to 7; with 40 units it is cut to 0 and the
    // bar stays at 1 until the units are done.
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
        const int bidNodeID = node.asInteger(QStringLiteral("BidNodeID"));
        // A unit that cannot be read is named with its reason, as one whose step fails: the
        // result then says it lacks the unit instead of showing the others as the project.
        KTBModel unitModel;
        QString reason;
        if (unitFile.isEmpty()) {
            m_project->addUnitMessage(bidNodeID, QStringLiteral("计价文件中没有这个单位工程的模型文件"));
            continue;
        }
        if (!YFileHandler::loadUnitModel(unitModel, unitFile, &reason, true)) {
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "cannot be read:" << reason;
            m_project->addUnitMessage(bidNodeID, reason);
            continue;
        }
        // A step that raises ends only its unit: the others still convert and the end is signalled.
        try {
            // Market amounts are gathered for the same two provinces that get the deductible list
            // after the loop. Being inside the try block, a failure here also ends only this unit.
            if (province == 0 || province == 1) {
                readFBFXMarketAmounts(unitModel, bidNodeID, dbID);
                readCSXMMarketAmounts(unitModel, bidNodeID, dbID);
            }
            m_stepBase += m_stepWidth; // no figure summed: a progress step
            if (provinceName == QStringLiteral("北京"))
                calcBeijing(unitModel, bidNodeID, unitFile, false);
            else if (provinceName == QStringLiteral("重庆"))
                calcBeijing(unitModel, bidNodeID, unitFile, true);
            else if (province == 5 || province == 6 || province == 7 || province == 9 || province == 12) {
                // All five are called, but calcRegional() returns at once when its number is not
                // the project's province index. The five numbers differ, so just one call gets
                // past that test.
                calcXinjiang(unitModel, bidNodeID, unitFile);
                calcHeilongjiang(unitModel, bidNodeID, unitFile);
                calcGansu(unitModel, bidNodeID, unitFile);
                calcHenan(unitModel, bidNodeID, unitFile);
                calcHubei(unitModel, bidNodeID, unitFile);
            } else
                calcGeneral(unitModel, bidNodeID, unitFile);
        } catch (const KVNException &e) {
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "skipped:" << e.message();
            m_project->addUnitMessage(bidNodeID, unitStepFailure());
        } catch (const std::exception &e) {
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "skipped:" << QString::fromLocal8Bit(e.what());
            m_project->addUnitMessage(bidNodeID, unitStepFailure());
        } catch (...) {
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "skipped";
            m_project->addUnitMessage(bidNodeID, unitStepFailure());
        }
    }
    // Runs after the loop because it removes rows of the node table the loop walks by index;
    // removing them earlier would make the loop miss units.
    dropFailedUnits();
    reportProgress(95);
    if (province == 0 || province == 1) {
        try {
            step("deductible", -1);
            YGZKCEDeductibleReader reader;
            reader.setProject(m_project);
            reader.read();
        } catch (const KVNException &e) {
            qDebug() << "YProjectHandler: the deductible list failed:" << e.message();
            m_project->addUnitMessage(-1, deductibleListFailure());
        } catch (const std::exception &e) {
            qDebug() << "YProjectHandler: the deductible list failed:" << e.what();
            m_project->addUnitMessage(-1, deductibleListFailure());
        } catch (...) {
            qDebug() << "YProjectHandler: the deductible list failed";
            m_project->addUnitMessage(-1, deductibleListFailure());
        }
    }
    reportProgress(99);
}

// Differs from the measure variant below only in the quantity field and the target table. A
// resource with both quantities non-zero can therefore give a row in each table.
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
    const KTBTable target = m_ygzModel.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    QVector<yprojph::MarketRow> rows;
    // The direct read comes first and the statement runs only when it declines. Both must select
    // the same rows and compute the same amount, so a changed condition belongs in both places.
    if (!yprojph::readMarketRows(unitModel, quantityField, rows)) {
        // arg() replaces both %1 marks with the field name, so the same quantity is multiplied and
        // compared with zero.
        const KTBTable result = unitModel.executeSQL(
            QStringLiteral("select DBID, DBItemID, Description, Code, CostTypeID, MarketRate * %1 as MarketAmount FROM Resource "
                           "where (%1<>0) and (not NeedListDetail) and (not IsSysDeltaRes)")
                .arg(quantityField),
            false);
        if (result.isNull() || target.isNull())
            return;
        yprojph::takeMarketRows(result, rows);
    }
    if (target.isNull())
        return;
    // The unit's rows go in as one insertion: one undo step, and no per-row bookkeeping.
    QVector<KTBRecord> records;
    records.reserve(rows.size());
    for (const yprojph::MarketRow &row : qAsConst(rows)) {
        const KTBRecord record = target.newRecord();
        record.setAsInteger(QStringLiteral("BidNodeID"), bidNodeID);
        // A resource without a DBID of its own takes the one of the unit's node, and one without
        // an item gets -1. Null texts are not set in the new record at all.
        record.setAsInteger(QStringLiteral("DBID"), row.dbIdNull ? dbID : row.dbId);
        record.setAsInteger(QStringLiteral("DBItemID"), row.itemNull ? -1 : row.itemId);
        if (!row.codeNull)
            record.setAsString(QStringLiteral("Code"), row.code);
        if (!row.descriptionNull)
            record.setAsString(QStringLiteral("Description"), row.description);
        record.setAsInteger(QStringLiteral("CostTypeID"), row.costType);
        record.setAsFloat(QStringLiteral("MarketAmount"), row.amount);
        records.append(record);
    }
    target.appendRecords(records);
}

bool YProjectHandler::specialCost(KTBModel &unitModel, int bidNodeID)
{
    // The result says whether the step ran. The Beijing and general routes advance the progress
    // base only on true, so a project without a regional special model takes no step for it.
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
    // A linked getter knows the project and the node and can list a failure itself, so the error
    // test below leaves it out; otherwise one failure could be listed twice. The macro file's path
    // is returned in either case, also after an error.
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
    // The template fee files compute every line from the readers' figures: nothing here reads the
    // macro file, so a tool that fails leaves the unit's result as it is and is no failure of it.
    {
        step("datagetter", bidNodeID);
        YGZ::YGZDataGetter getter;
        KTBModel model = m_ygzModel;
        getter.getData(readProvinceConfigFolder(model), unitFile);
        // Logged and not filed as a unit message, because a message under this node would make
        // dropFailedUnits() remove the unit.
        if (!getter.error().isEmpty())
            qDebug() << "YProjectHandler: unit project" << bidNodeID << "converts without its table macros:" << getter.error();
    }
    step("yysreader", bidNodeID);
    // Both branches keep the same order: the business-tax reader, the VAT reader, then the two
    // summaries, which need the figures the readers leave behind. The Chongqing branch has its own
    // classes and does not move the progress base between its steps.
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
    // The order matters here: the loaders supply the lines and the data getter the macro file, and
    // the summary readers need both. Each loader gets the unit model, unlike in the regional
    // sequences.
    step("loaders", bidNodeID);
    YGZ::YGZYYSFYLoader yysLoader;
    yprojph::runLoader(yysLoader, m_project, &unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    YGZ::YGZZZSFYLoader zzsLoader;
    yprojph::runLoader(zzsLoader, m_project, &unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    // Called unlinked, so dataGetter() files an error of the getter under this node. The steps
    // below still run, but dropFailedUnits() then takes the unit out of the result.
    const QString macroFile = dataGetter(bidNodeID, unitFile, false);
    // The result tabs find the unit's macro file here.
    m_project->setValue(bidNodeID, macroFile);
    if (specialCost(unitModel, bidNodeID))
        m_stepBase += m_stepWidth;
    step("summary", bidNodeID);
    YGZ::YGZSummaryYYSReader yys;
    yprojph::runSummaryReader(yys, macroFile, m_project, unitModel, bidNodeID);
    m_stepBase += m_stepWidth;
    // The exchange sits between the two summaries: it runs after the business-tax lines are
    // calculated and before the VAT lines are. Without a regional special model the VAT reader
    // follows directly.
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
    // Comes after both summaries and is given only the unit model and the project, not the bid
    // node ID.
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
    // For these three provinces the sequence depends on the regional special model; without it
    // nothing is calculated and no message is filed. Provinces 7 and 9 go on and leave out the
    // steps that need the model.
    if ((province == 6 || province == 5 || province == 12) && !special)
        return;
    const bool gansu = province == 7;
    const bool xinjiangLoaders = province == 9 || province == 7;
    // Values are percentages within the current step and go through onProgress(), while the
    // progress base itself is not moved in this method. For province 7 the calls do nothing.
    auto progress = [&](double value) {
        if (!gansu)
            onProgress(value);
    };
    progress(10);
    // Only province 6 has this step, and it runs before the loaders.
    if (province == 6) {
        step("grossrate", bidNodeID);
        YGZ::YGZGrossRateCommander commander;
        commander.setUnitModel(unitModel);
        commander.setProject(m_project);
        commander.setBidNodeID(bidNodeID);
        commander.run();
    }
    step("loaders", bidNodeID);
    // Provinces 7 and 9 share one pair of loaders and the other three use the general pair.
    // Neither pair is given the unit model here.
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
    // Province 9 uses an unlinked getter, so its error is filed by dataGetter(); the others link
    // the getter to the project and the node. The path goes to the alias step and to both summary
    // readers, so this has to come first.
    const QString macroFile = dataGetter(bidNodeID, unitFile, province != 9);
    progress(province == 9 ? 30 : 50);
    step("alias", bidNodeID);
    YGZ::YGZMacroAlias alias;
    alias.setMacroFile(macroFile);
    alias.setProject(m_project);
    alias.exec();
    // The result is ignored because progress is reported here in fixed percentages and not by
    // moving the base.
    specialCost(unitModel, bidNodeID);
    progress(90);
    step("summary", bidNodeID);
    YGZ::YGZSummaryYYSReader yysReader;
    yprojph::runSummaryReader(yysReader, macroFile, m_project, unitModel, bidNodeID);
    // Always true for provinces 5, 6 and 12, which returned above without the model, so the test
    // matters only for 7 and 9. Unlike the general route, the exchange is followed by an update
    // step, and both must finish before the VAT reader calculates.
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

/*
 * Condenses the figures of one bid node into a single SalesTax row, which later steps fill through
 * m_currentRow. read() runs fixed steps: it resets the caches, makes the row, then takes bills,
 * measures, other items, fees and totals in turn. Ready amounts come from the business model's
 * Summary table by GrossRateTypeID, resource amounts from the detail tables of the conversion
 * model, and the QC variant adds sums over the Resource table. Materials are split by a rate index
 * with three keys, built on first use. Both that index and the cached detail rows hold for one
 * model and one bid node, so read() must drop them before it starts.
 */
#include "ygzkcereader.h"
#include "kvncommon/kvnfiguretext.h"
#include "ygzkcequeries.h"
#include "ygzproject.h"
#include <QDebug>
#include <QRegularExpression>

// ---- YGZMaterialRates ----

YGZMaterialRates::YGZMaterialRates(const KTBModel &model)
{
    // Shared loop for both rate tables: it reads the rate and the flag once per row and leaves the
    // choice of key to the callback. Rows without a DBID are dropped here because all three keys
    // start with it.
    const auto walk = [&model](const char *name, const auto &add) {
        const KTBTable table = model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
        const int count = table.recordCount();
        for (int i = 0; i < count; ++i) {
            const KTBRecord row = table.records(i);
            if (row.isNull(QStringLiteral("DBID")))
                continue;
            add(row, row.asInteger(QStringLiteral("DBID")),
                Entry{row.asFloat(QStringLiteral("Rate")), row.asBoolean(QStringLiteral("IsDeductible"))});
        }
    };
    // A condition on a null field matches nothing; the first row of a key is the one a query gives.
    walk("CostRateDeductible", [this](const KTBRecord &row, int dbid, const Entry &entry) {
        // Item and code are indexed independently, so a row without a DBItemID can still be found
        // by its code, and the other way round.
        if (!row.isNull(QStringLiteral("DBItemID"))) {
            const auto key = qMakePair(dbid, row.asInteger(QStringLiteral("DBItemID")));
            // QHash::insert would replace an earlier entry, so the key is tested first. With two
            // rows for (1, 20), rates 0.03 and then 0.17, the index keeps 0.03.
            if (!m_byItem.contains(key))
                m_byItem.insert(key, entry);
        }
        if (!row.isNull(QStringLiteral("Code"))) {
            const auto key = qMakePair(dbid, row.asString(QStringLiteral("Code")));
            if (!m_byCode.contains(key))
                m_byCode.insert(key, entry);
        }
    });
    // Supplement rows go into a map of their own, keyed by description, so they can't displace an
    // item or code entry; lookup turns to them last.
    walk("CostRateSupplement", [this](const KTBRecord &row, int dbid, const Entry &entry) {
        if (!row.isNull(QStringLiteral("Description"))) {
            const auto key = qMakePair(dbid, row.asString(QStringLiteral("Description")));
            if (!m_byDescription.contains(key))
                m_byDescription.insert(key, entry);
        }
    });
}

// Tries the item, then the code, then the description, and stops at the first hit, so a code entry
// is not considered once the item has one. Without a hit both outputs keep what the caller put
// there, so the caller has to set its defaults before each call.
void YGZMaterialRates::lookup(int dbid, int dbItemID, const QString &code, double *rate, bool *deductible,
                              const QString &description) const
{
    const Entry *found = nullptr;
    const auto item = m_byItem.constFind(qMakePair(dbid, dbItemID));
    if (item != m_byItem.constEnd()) {
        found = &item.value();
    } else {
        const auto byCode = m_byCode.constFind(qMakePair(dbid, code));
        if (byCode != m_byCode.constEnd()) {
            found = &byCode.value();
        } else {
            const auto byDescription = m_byDescription.constFind(qMakePair(dbid, description));
            if (byDescription != m_byDescription.constEnd())
                found = &byDescription.value();
        }
    }
    if (!found)
        return;
    *rate = found->rate;
    *deductible = found->deductible;
}

// ---- YGZKCEReader ----

YGZKCEReader::YGZKCEReader(QObject *parent) : QObject(parent) {}

// The row belongs to a table of the conversion model, so its handle is let go before those of the
// models.
YGZKCEReader::~YGZKCEReader()
{
    m_currentRow = KTBRecord();
    m_businessModel = KTBModel();
    m_ygzModel = KTBModel();
}

// Gets the reader ready for one run and tells whether it can run at all. The detail cache is keyed
// by table name alone, not by bid node or model, so without the reset a reader used for a second
// node would be given the rows of the first.
bool YGZKCEReader::prepareModels()
{
    m_rates.reset();
    m_details.reset();
    m_ygzModel = m_project ? m_project->ygzModel() : KTBModel();
    // A bid node of -1 means none has been set.
    return !m_ygzModel.isNull() && !m_businessModel.isNull() && m_bidNodeID != -1;
}

// The order matters: prepareRow must come before the read steps, since they write into the row it
// makes. Without a conversion model, a business model or a bid node it returns before any row is
// made and reports no progress.
void YGZKCEReader::read()
{
    if (!prepareModels())
        return;
    prepareRow();
    reportProgress(20);
    readFbfx();
    reportProgress(40);
    readCsxm();
    reportProgress(60);
    readQtxm();
    reportProgress(70);
    readLevyFee();
    reportProgress(80);
    readBeforeTax();
    reportProgress(90);
    readTax();
    readTotal();
    readAfterTotal();
    // The cached detail rows stand only while the detail tables don't change, which holds for the
    // run but not beyond it. The rate index is kept until the next prepareModels.
    m_details.reset();
    reportProgress(100);
}

// The base step reads no figures and just tells the delegate, if there is one; the readers below
// put their own readFbfx in its place and don't call this one.
void YGZKCEReader::readFbfx()
{
    if (m_delegate)
        m_delegate->onStep(QStringLiteral("readFBFXGCF"));
}

void YGZKCEReader::readLevyFee() { reportProgress(0.5); }

void YGZKCEReader::reportProgress(double percent)
{
    if (m_delegate)
        m_delegate->onProgress(percent);
}

// Gives a null record when the Summary table is missing, so callers test one thing whether the
// table or the row is absent.
KTBRecord YGZKCEReader::grossRateRow(int grossRateTypeID) const
{
    const KTBTable summary = m_businessModel.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    if (summary.isNull())
        return KTBRecord();
    return summary.locate(QStringLiteral("GrossRateTypeID"), grossRateTypeID);
}

// A type that is absent reads as 0, the same as one whose amount is 0; hasGrossRateType tells the
// two apart.
double YGZKCEReader::grossRateAmount(int grossRateTypeID) const
{
    const KTBRecord row = grossRateRow(grossRateTypeID);
    return row.isNull() ? 0 : row.asFloat(QStringLiteral("Amount"));
}

bool YGZKCEReader::hasGrossRateType(int grossRateTypeID) const { return !grossRateRow(grossRateTypeID).isNull(); }

// Meant for statements that yield one figure: rows after the first are ignored, and a null or
// empty result counts as 0.
double YGZKCEReader::firstValue(const KTBTable &result, const QString &field) const
{
    if (result.isNull() || result.recordCount() < 1)
        return 0;
    return result.records(0).asFloat(field);
}

// Finds a rate through the index and not by a statement per material. Like the index's own lookup
// it leaves both outputs alone when nothing matches, and also when there is no model.
void YGZKCEReader::lookupRate(int dbid, int dbItemID, const QString &code, double *rate, bool *deductible,
                              const QString &description)
{
    // The project's model goes first; m_ygzModel serves when no project is set.
    const KTBModel model = m_project ? m_project->ygzModel() : m_ygzModel;
    if (model.isNull())
        return;
    // Built on the first lookup and reused until prepareModels resets it. Changes made to the rate
    // tables in between are not seen.
    if (!m_rates)
        m_rates = std::make_unique<YGZMaterialRates>(model);
    m_rates->lookup(dbid, dbItemID, code, rate, deductible, description);
}

// Null means the cache can't answer for this table, for instance because a field is missing or
// MarketAmount is not a double; the caller then has to run its statement. The pointer leads into
// the cache, so use it before another table is loaded or the cache is reset.
const QVector<ygzkce::UnitDetail> *YGZKCEReader::unitDetails(const QString &table)
{
    return m_details.rows(m_ygzModel, table, m_bidNodeID);
}

// The same search as the index, in the same order of item, code and description, but by statements
// on the model passed in. It uses neither m_rates nor the reader's own models, so it sees the rate
// tables as they are now, at the price of up to three statements per material.
void YGZKCEReader::lookupMaterialRate(KTBModel model, int dbid, int dbItemID, QString code, double *rate,
                                      bool *deductible, QString description)
{
    if (model.isNull())
        return;
    // Takes the first row of a result and returns true to end the search; on an empty result it
    // leaves the outputs as they were.
    const auto take = [&](const KTBTable &result) {
        if (result.isNull() || result.recordCount() < 1)
            return false;
        const KTBRecord first = result.records(0);
        *rate = first.asFloat(QStringLiteral("Rate"));
        *deductible = first.asBoolean(QStringLiteral("IsDeductible"));
        return true;
    };
    if (take(model.executeSQL(
            ktbStatement(QStringLiteral("select * from CostRateDeductible where (DBID=%1) and (DBItemID=%2);"),
                         {dbid, dbItemID}),
            false)))
        return;
    if (take(model.executeSQL(
            ktbStatement(QStringLiteral("select * from CostRateDeductible where (DBID=%1) and (Code='%2');"),
                         {dbid, code}),
            false)))
        return;
    // The last source to try, so whether it matched is not tested: on a miss the caller's defaults
    // stand.
    take(model.executeSQL(
        ktbStatement(QStringLiteral("select * from CostRateSupplement where (DBID=%1) and (Description='%2');"),
                     {dbid, description}),
        false));
}

// ---- YGZKCEYYSReader ----

void YGZKCEYYSReader::prepareRow()
{
    // Appends a new row on each call, without looking for one the node already has.
    const KTBTable table = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("SalesTax"));
    m_currentRow = table.newRecord();
    m_currentRow.setAsInteger(QStringLiteral("BidNodeID"), m_bidNodeID);
    // The row joins the table with just its BidNodeID set. The read steps go on writing to
    // m_currentRow after this, so they rely on the handle and the table sharing one record.
    table.append(m_currentRow);
}

// Adds the bill detail amounts of this bid node for the given cost types. Rows of type 2 with 100,
// type 4 with 50 and type 1 with 30 give 150 for "2,4,5".
double YGZKCEYYSReader::fbfxMarketAmount(const QString &costTypes)
{
    if (const QVector<ygzkce::UnitDetail> *rows = unitDetails(QStringLiteral("FBFX_LMMDetail")))
        return ygzkce::marketAmountSum(*rows, costTypes);
    // Reached when the cached rows are not available; the statement asks for the same sum under
    // the same two conditions.
    return firstValue(m_ygzModel.executeSQL(ygzkce::costTypeStatement(
                                                QStringLiteral("select FBFX_LMMDetail.MarketAmount[(CostTypeID in "
                                                               "[{types}]) and (BidNodeID=%1)].sum as sumAmount "
                                                               "FROM FBFX_LMMDetail top 1"),
                                                costTypes, {m_bidNodeID}),
                                            false),
                      QStringLiteral("sumAmount"));
}

// Divides the market amounts of the chosen rows into two sums by the flag of each material. A
// material without a rate entry counts as deductible: with 100 flagged deductible, 40 flagged not
// and 10 not found, the results are 110 and 40. Both outputs are reset first, so nothing the
// caller had in them is added to.
void YGZKCEYYSReader::splitMaterials(const QString &table, const QString &costTypes, double *deductible,
                                     double *nonDeductible, bool trace)
{
    *deductible = 0;
    *nonDeductible = 0;
    // The defaults are set anew for each row because lookupRate leaves them alone on a miss;
    // declared outside, the flag of the previous material would carry over.
    const auto split = [&](const ygzkce::DetailRow &detail) {
        double rate = 0;
        bool isDeductible = true;
        lookupRate(detail.dbid, detail.dbItemID, detail.code, &rate, &isDeductible, detail.description);
        // Business-tax amounts stay tax-included: the rate found is not used.
        if (isDeductible) {
            *deductible = figureSum(*deductible, detail.marketAmount);
            // The last figure printed is the running deductible sum, this row included, not the
            // row's own amount.
            if (trace)
                qDebug() << QStringLiteral("%1,%2,%3,%4,%5")
                                .arg(detail.dbid)
                                .arg(detail.dbItemID)
                                .arg(detail.code, detail.description)
                                .arg(*deductible);
        } else {
            *nonDeductible = figureSum(*nonDeductible, detail.marketAmount);
        }
    };
    // The loop reads straight from the cache. That holds because split reaches only the rate index
    // and loads no further detail table.
    if (const QVector<ygzkce::UnitDetail> *rows = unitDetails(table)) {
        const QVector<int> types = ygzkce::costTypeList(costTypes);
        for (const ygzkce::UnitDetail &d : *rows)
            if (ygzkce::hasCostType(d, types))
                split(d.row);
        return;
    }
    // The table name goes into the statement as it stands, so it has to be a fixed name, as both
    // callers pass.
    const KTBTable rows = m_ygzModel.executeSQL(
        ygzkce::costTypeStatement(QStringLiteral("SELECT * FROM ") + table +
                                      QStringLiteral(" WHERE (CostTypeID in [{types}]) and (BidNodeID=%1)"),
                                  costTypes, {m_bidNodeID}),
        false);
    const int count = rows.isNull() ? 0 : rows.recordCount();
    for (int i = 0; i < count; ++i)
        split(ygzkce::detailOf(rows.records(i)));
}

void YGZKCEYYSReader::splitFbfxMaterials(const QString &costTypes, double *deductible, double *nonDeductible)
{
    splitMaterials(QStringLiteral("FBFX_LMMDetail"), costTypes, deductible, nonDeductible, false);
}

// Unlike the bill split, this one turns the trace on.
void YGZKCEYYSReader::splitCsxmMaterials(const QString &costTypes, double *deductible, double *nonDeductible)
{
    splitMaterials(QStringLiteral("CSXM_LMMDetail"), costTypes, deductible, nonDeductible, true);
}

// Sums the field over all bill items. There is no bid node condition as in the detail tables,
// because this statement runs on the business model.
double YGZKCEYYSReader::overheadAmount()
{
    return firstValue(
        m_businessModel.executeSQL(QStringLiteral("select overheadAmount[].sum as Amount FROM FBFX:BQItem top 1"), false),
        QStringLiteral("Amount"));
}

double YGZKCEYYSReader::profitAmount()
{
    return firstValue(
        m_businessModel.executeSQL(QStringLiteral("select ProfitAmount[].sum as Amount FROM FBFX:BQItem top 1"), false),
        QStringLiteral("Amount"));
}

// Reads one field of the measure title that has no parent. The field name is pasted into the
// statement, hence the test for a plain name; a name that fails it gives 0 and no statement is
// run.
double YGZKCEYYSReader::measureTitleAmount(const QString &field)
{
    if (!ygzkce::isPlainIdentifier(field))
        return 0;
    return firstValue(
        m_businessModel.executeSQL(QStringLiteral("select %1 FROM CSXM:MeasureItemTitle where ISNULL(PID)").arg(field),
                                   false),
        field);
}

// Goes through one indirection: the dictionary entry names a field, and the amount is that field
// of the parentless measure title. A missing table, a missing entry or an unusable name gives 0.
double YGZKCEYYSReader::dictionaryAmount(int dictionaryID)
{
    const KTBTable dict = m_businessModel.findTable(QStringLiteral("BusinessDB"), QStringLiteral("GrossRateTypeDict"));
    if (dict.isNull())
        return 0;
    const KTBRecord entry = dict.findByID(dictionaryID);
    if (entry.isNull())
        return 0;
    // The name comes from the pricing file: only a plain field name may enter the statement.
    const QString field = entry.asString(QStringLiteral("AmountFieldName"));
    if (!ygzkce::isPlainIdentifier(field)) {
        qDebug() << "YGZKCEYYSReader: dictionary entry" << dictionaryID << "names no plain field:" << field;
        return 0;
    }
    return measureTitleAmount(field);
}

// Gathers all values before it writes the first one, so a statement that raises leaves none of
// this step's columns half filled.
void YGZKCEYYSReader::readFbfx()
{
    const double amount = grossRateAmount(1100);
    const double labour = fbfxMarketAmount(QStringLiteral("1"));
    // The same type list goes into the split below, over the same detail rows, so this total
    // equals the deductible and non-deductible parts together, apart from rounding. Change both
    // lists together.
    const double material = fbfxMarketAmount(QStringLiteral("2,4,5"));
    const double machine = fbfxMarketAmount(QStringLiteral("3"));
    const double overhead = overheadAmount();
    const double profit = profitAmount();
    double deductible = 0;
    double nonDeductible = 0;
    splitFbfxMaterials(QStringLiteral("2,4,5"), &deductible, &nonDeductible);
    m_currentRow.setAsFloat(QStringLiteral("Amount_Fbfx"), amount);
    m_currentRow.setAsFloat(QStringLiteral("LaborAmount_Fbfx"), labour);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx"), material);
    m_currentRow.setAsFloat(QStringLiteral("MachineAmount_Fbfx"), machine);
    m_currentRow.setAsFloat(QStringLiteral("OverheadAmount_Fbfx"), overhead);
    m_currentRow.setAsFloat(QStringLiteral("ProfitAmount_Fbfx"), profit);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible"), deductible);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"), nonDeductible);
}

// Takes the measure figures from the parentless title, by field name or through the dictionary,
// and not from the detail rows; those serve the material split alone.
void YGZKCEYYSReader::readCsxm()
{
    const double amount = grossRateAmount(1200);
    const double labour = measureTitleAmount(QStringLiteral("LaborAmount"));
    const double material = measureTitleAmount(QStringLiteral("MaterialAmount"));
    const double machine = measureTitleAmount(QStringLiteral("MachineAmount"));
    const double overhead = dictionaryAmount(600);
    const double profit = dictionaryAmount(700);
    double deductible = 0;
    double nonDeductible = 0;
    // When the amounts of types 1204 and 1200 are equal, the split is skipped and both parts are
    // written as 0. With 500 and 500 nothing is split; with 200 and 500 the detail rows are. Two
    // absent types both read 0 and so count as equal.
    if (grossRateAmount(1204) != grossRateAmount(1200))
        splitCsxmMaterials(QStringLiteral("2,4,5"), &deductible, &nonDeductible);
    m_currentRow.setAsFloat(QStringLiteral("Amount_Csxm"), amount);
    m_currentRow.setAsFloat(QStringLiteral("LaborAmount_Csxm"), labour);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Csxm"), material);
    m_currentRow.setAsFloat(QStringLiteral("MachineAmount_Csxm"), machine);
    m_currentRow.setAsFloat(QStringLiteral("OverheadAmount_Csxm"), overhead);
    m_currentRow.setAsFloat(QStringLiteral("ProfitAmount_Csxm"), profit);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Csxm_Deductible"), deductible);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Csxm_NoDeductible"), nonDeductible);
}

void YGZKCEYYSReader::readQtxm() { m_currentRow.setAsFloat(QStringLiteral("Amount_Qtxm"), grossRateAmount(1300)); }

// Replaces the base step, which does no more than report progress.
void YGZKCEYYSReader::readLevyFee()
{
    m_currentRow.setAsFloat(QStringLiteral("LevyFeeAmount"), grossRateAmount(800));
}

void YGZKCEYYSReader::readTax()
{
    m_currentRow.setAsFloat(QStringLiteral("Tax"), hasGrossRateType(900) ? grossRateAmount(900) : 0);
}

void YGZKCEYYSReader::readTotal() { m_currentRow.setAsFloat(QStringLiteral("Amount"), grossRateAmount(1)); }

// ---- YGZ::YGZKCEYYSReaderQC ----

namespace YGZ {

// The counterpart of fbfxMarketAmount for the measure details, with the same cached path and the
// same fallback.
double YGZKCEYYSReaderQC::csxmMarketAmount(const QString &costTypes)
{
    if (const QVector<ygzkce::UnitDetail> *rows = unitDetails(QStringLiteral("CSXM_LMMDetail")))
        return ygzkce::marketAmountSum(*rows, costTypes);
    return firstValue(m_ygzModel.executeSQL(ygzkce::costTypeStatement(
                                                QStringLiteral("select CSXM_LMMDetail.MarketAmount[(CostTypeID in "
                                                               "[{types}]) and (BidNodeID=%1)].sum as sumAmount "
                                                               "FROM CSXM_LMMDetail top 1"),
                                                costTypes, {m_bidNodeID}),
                                            false),
                      QStringLiteral("sumAmount"));
}

// Runs a statement that gives one product per resource and adds them up here. The pattern must
// name its column sumAmount and may hold "{types}" but no %1, since no values are passed to fill
// it. No rows give 0.
double YGZKCEYYSReaderQC::resourceSum(const QString &pattern, const QString &costTypes)
{
    const KTBTable rows = m_businessModel.executeSQL(ygzkce::costTypeStatement(pattern, costTypes, {}), false);
    FigureTotal sum;
    const int count = rows.isNull() ? 0 : rows.recordCount();
    for (int i = 0; i < count; ++i)
        sum += rows.records(i).asFloat(QStringLiteral("sumAmount"));
    return sum.value();
}

// Adds quantity times adjusted rate over the bill quantities: 10 at 3.5 and 4 at 2 give 43. Rows
// marked NeedListDetail or IsSysDeltaRes are left out, as in the three sums that follow.
double YGZKCEYYSReaderQC::adjustedBQAmount(const QString &costTypes)
{
    // A statement that raises is logged and counts as 0, so readFbfx goes on with its other
    // figures. The three sibling sums have no such catch: there the exception reaches the caller.
    try {
        return resourceSum(QStringLiteral("select BQResQuantity * AdjustBudgetRate as sumAmount FROM Resource where "
                                          "(CostTypeID in [{types}]) and (not NeedListDetail) and (not IsSysDeltaRes)"),
                           costTypes);
    } catch (const KVNException &e) {
        qDebug() << "YGZKCEYYSReaderQC::adjustedBQAmount:" << e.message();
        return 0;
    }
}

// Differs from adjustedBQAmount in the rate: BudgetRate in place of AdjustBudgetRate, over the
// same quantities and the same rows.
double YGZKCEYYSReaderQC::budgetBQAmount(const QString &costTypes)
{
    return resourceSum(QStringLiteral("select BudgetRate*BQResQuantity as sumAmount from Resource where (CostTypeID "
                                      "in [{types}]) and (not NeedListDetail) and (not IsSysDeltaRes)"),
                       costTypes);
}

// The adjusted rate again, this time over the measure quantities of the resources.
double YGZKCEYYSReaderQC::adjustedMeasureAmount(const QString &costTypes)
{
    return resourceSum(QStringLiteral("select MeasureResQuantity * AdjustBudgetRate as sumAmount FROM Resource where "
                                      "(CostTypeID in [{types}]) and (not NeedListDetail) and (not IsSysDeltaRes)"),
                       costTypes);
}

double YGZKCEYYSReaderQC::budgetMeasureAmount(const QString &costTypes)
{
    return resourceSum(QStringLiteral("select BudgetRate*MeasureResQuantity as sumAmount from Resource where "
                                      "(CostTypeID in [{types}]) and (not NeedListDetail) and (not IsSysDeltaRes)"),
                       costTypes);
}

// Reads both market amounts in one pass and totals each on its own before joining them. Bills of
// 100 and 20 with measures of 30 and 5 give 120 + 35 = 155.
double YGZKCEYYSReaderQC::resourceMarketAmount(const QString &costTypes)
{
    const KTBTable rows = m_businessModel.executeSQL(
        ygzkce::costTypeStatement(QStringLiteral("select BQMarketAmount,MeasureMarketAmount from Resource where "
                                                 "(CostTypeID in [{types}]) and (not NeedListDetail) and (not "
                                                 "IsSysDeltaRes)"),
                                  costTypes, {}),
        false);
    FigureTotal bills;
    FigureTotal measures;
    const int count = rows.isNull() ? 0 : rows.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord row = rows.records(i);
        bills += row.asFloat(QStringLiteral("BQMarketAmount"));
        measures += row.asFloat(QStringLiteral("MeasureMarketAmount"));
    }
    return figureSum(bills.value(), measures.value());
}

// Sums a field over the whole Resource table. There is no filter, so rows marked NeedListDetail or
// IsSysDeltaRes count here, unlike in the sums above.
double YGZKCEYYSReaderQC::resourceFieldSum(const QString &field)
{
    if (!ygzkce::isPlainIdentifier(field))
        return 0;
    return firstValue(
        m_businessModel.executeSQL(QStringLiteral("select %1[].sum as jc from Resource top 1").arg(field), false),
        QStringLiteral("jc"));
}

// Replaces the inherited step instead of extending it, so it has to write the shared columns
// itself before adding its own.
void YGZKCEYYSReaderQC::readFbfx()
{
    const double amount = grossRateAmount(1100);
    const double labour = adjustedBQAmount(QStringLiteral("1"));
    // This comes from the Resource table, while the split below works on the detail rows. The two
    // parts therefore need not add up to this total, as they do in the parent reader.
    const double material = adjustedBQAmount(QStringLiteral("2,4,5"));
    const double machine = adjustedBQAmount(QStringLiteral("3"));
    const double overhead = overheadAmount();
    const double profit = profitAmount();
    double deductible = 0;
    double nonDeductible = 0;
    splitFbfxMaterials(QStringLiteral("2,4,5"), &deductible, &nonDeductible);
    // Labour and machine once more with the same quantities, but at BudgetRate.
    const double labourBudget = budgetBQAmount(QStringLiteral("1"));
    const double machineBudget = budgetBQAmount(QStringLiteral("3"));
    const double balance = resourceFieldSum(QStringLiteral("BQBalanceAmount"));
    m_currentRow.setAsFloat(QStringLiteral("Amount_Fbfx"), amount);
    m_currentRow.setAsFloat(QStringLiteral("LaborAmount_Fbfx"), labour);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx"), material);
    m_currentRow.setAsFloat(QStringLiteral("MachineAmount_Fbfx"), machine);
    m_currentRow.setAsFloat(QStringLiteral("OverheadAmount_Fbfx"), overhead);
    m_currentRow.setAsFloat(QStringLiteral("ProfitAmount_Fbfx"), profit);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible"), deductible);
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"), nonDeductible);
    m_currentRow.setAsFloat(QStringLiteral("LaborDE_BQ"), labourBudget);
    m_currentRow.setAsFloat(QStringLiteral("MachineDE_BQ"), machineBudget);
    m_currentRow.setAsFloat(QStringLiteral("JC_BQ"), balance);
    // Covers all five cost types at market amounts from the detail rows, so it can't be derived
    // from the adjusted sums above.
    m_currentRow.setAsFloat(QStringLiteral("FRCJ"), fbfxMarketAmount(QStringLiteral("1,2,3,4,5")));
}

// Extends the inherited step: the parent fills its measure columns first, and this one adds
// further columns to the same row.
void YGZKCEYYSReaderQC::readCsxm()
{
    YGZKCEYYSReader::readCsxm();
    const KTBTable option = m_businessModel.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option"));
    // Without an Option row the style is 0, which takes the same branch as any value other than 3.
    const int estiStyle = option.recordCount() > 0 ? option.records(0).asInteger(QStringLiteral("BQEstiStyle")) : 0;
    // With no result row the column is left unset, where firstValue would have given 0.
    const auto writeSum = [&](const QString &field, const QString &statement) {
        const KTBTable result = m_businessModel.executeSQL(statement, false);
        if (!result.isNull() && result.recordCount() > 0)
            m_currentRow.setAsFloat(field, result.records(0).asFloat(QStringLiteral("sumAmount")));
    };
    // Style 3 adds the Amount of the titles of type 2; any other style adds the OrgAmount of the
    // titles without a parent. Both the field and the condition change, so the two can't share one
    // statement.
    writeSum(QStringLiteral("ZZCS"),
             estiStyle == 3 ? QStringLiteral("select CSXM:MeasureItemTitle.Amount[MeasureItemTitleTypeID = 2].SUM as "
                                             "sumAmount from CSXM:MeasureItemTitle top 1")
                            : QStringLiteral("select CSXM:MeasureItemTitle.OrgAmount[PID = NULL].SUM as sumAmount "
                                             "from CSXM:MeasureItemTitle top 1"));
    // The same switch on the style, but here both branches add TechAmount and differ only in which
    // titles they take.
    writeSum(QStringLiteral("JSCS"),
             estiStyle == 3 ? QStringLiteral("select CSXM:MeasureItemTitle.TechAmount[MeasureItemTitleTypeID = 1].SUM "
                                             "as sumAmount from CSXM:MeasureItemTitle top 1")
                            : QStringLiteral("select CSXM:MeasureItemTitle.TechAmount[PID = NULL].SUM as sumAmount "
                                             "from CSXM:MeasureItemTitle top 1"));
    const double labour = adjustedMeasureAmount(QStringLiteral("1"));
    const double material = adjustedMeasureAmount(QStringLiteral("2,4,5"));
    const double machine = adjustedMeasureAmount(QStringLiteral("3"));
    // The same two dictionary entries the parent has just read, so these figures repeat its
    // overhead and profit columns under other names.
    const double overhead = dictionaryAmount(600);
    const double profit = dictionaryAmount(700);
    const double market = csxmMarketAmount(QStringLiteral("1,2,3,4,5"));
    // Summed without a cost type or a row filter, unlike the figures around it.
    const double balance = resourceFieldSum(QStringLiteral("MeasureBalanceAmount"));
    const double labourBudget = budgetMeasureAmount(QStringLiteral("1"));
    const double machineBudget = budgetMeasureAmount(QStringLiteral("3"));
    m_currentRow.setAsFloat(QStringLiteral("Labor_JSCS"), labour);
    m_currentRow.setAsFloat(QStringLiteral("Material_JSCS"), material);
    m_currentRow.setAsFloat(QStringLiteral("Machine_JSCS"), machine);
    m_currentRow.setAsFloat(QStringLiteral("Overhead_JSCS"), overhead);
    m_currentRow.setAsFloat(QStringLiteral("Profit_JSCS"), profit);
    m_currentRow.setAsFloat(QStringLiteral("JRCJ"), market);
    m_currentRow.setAsFloat(QStringLiteral("JC_JSCS"), balance);
    m_currentRow.setAsFloat(QStringLiteral("LaborDE_JSCS"), labourBudget);
    m_currentRow.setAsFloat(QStringLiteral("MachineDE_JSCS"), machineBudget);
}

// Extends the parent's step, which writes Amount_Qtxm, by two more columns.
void YGZKCEYYSReaderQC::readQtxm()
{
    YGZKCEYYSReader::readQtxm();
    const KTBTable result = m_businessModel.executeSQL(
        QStringLiteral("select OtherItem.Amount[OtherItemTypeID=2].Sum as sumAmount from OtherItem top 1"), false);
    // An empty result leaves ZCBFWF unset instead of writing 0.
    if (!result.isNull() && result.recordCount() > 0)
        m_currentRow.setAsFloat(QStringLiteral("ZCBFWF"), result.records(0).asFloat(QStringLiteral("sumAmount")));
    // Cost type 1 is left out, and bill and measure amounts go into this one figure together.
    m_currentRow.setAsFloat(QStringLiteral("CLJXHZ"), resourceMarketAmount(QStringLiteral("2,3,4,5")));
}

} // namespace YGZ

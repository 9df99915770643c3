/*
 * Works out the VAT figures of one unit and puts them in a new row of the "AddedTax" table of the
 * conversion model. prepareRow appends that row and keeps it in m_currentRow, and the later steps
 * write their sums into it, so it has to run first. The general reader sums the unit's detail rows
 * by cost type, takes the tax out of materials and machines at a looked-up rate, and hands the
 * measures to one of two splitters. The CQ reader replaces read() with three sums of its own,
 * while the YN reader ends once the row and its rates stand.
 */
#include "ygzkcezzsreader.h"
#include "kvncommon/kvnfiguretext.h"
#include "ygzkcequeries.h"
#include "ygzproject.h"
#include <QDebug>
#include <memory>

namespace YGZ {

// ---- Measure-fee splitters ----

CSXMF_BASE::CSXMF_BASE(YGZKCEZZSReader *reader) : m_reader(reader) {}

CSXMF_BASE::~CSXMF_BASE() = default;

// Stores the three inputs, then runs the virtual calculate() at once, so the amounts can be read
// as soon as this returns. The plain setters for a single rate do not recalculate.
void CSXMF_BASE::setParameters(int basis, double safeRate, double overheadRate)
{
    m_basis = basis;
    m_safeRate = safeRate;
    m_overheadRate = overheadRate;
    calculate();
}

// Hands out the two sums kept by the last calculate() and returns their total; nothing is computed
// again. Both pointers are written without a check, so neither may be null.
double CSXMF_BASE::materialAmounts(double *deductible, double *nonDeductible)
{
    *deductible = m_deductible;
    *nonDeductible = m_nonDeductible;
    return figureSum(m_deductible, m_nonDeductible);
}

// The results stay in the members and the return value is always 0, so callers read the amounts
// through the getters. Steps 2, 5 and 6 return 0 here and only give derived classes a place to
// hook in.
double CSXMF_QDZJF::calculate()
{
    calcLabor();
    calcStep2();
    double deductible = 0;
    double nonDeductible = 0;
    // The two locals only satisfy the signature; calcMaterials also keeps both sums in
    // m_deductible and m_nonDeductible, where materialAmounts finds them.
    calcMaterials(&deductible, &nonDeductible);
    calcMachine();
    calcStep5();
    calcStep6();
    return 0;
}

// Takes the labour from the first title without a parent, the root of the measure tree, instead of
// adding up resource rows. With no result or no such title the labour is 0.
double CSXMF_QDZJF::calcLabor()
{
    const KTBTable result = m_reader->businessModel().executeSQL(
        QStringLiteral("select LaborAmount FROM CSXM:MeasureItemTitle where ISNULL(PID)"), false);
    m_labor = result.isNull() || result.recordCount() < 1 ? 0 : result.records(0).asFloat(QStringLiteral("LaborAmount"));
    return m_labor;
}

// Each row of cost type 2, 4 or 5 loses its tax first and then goes into exactly one of the two
// sums. Machines, type 3, are left to calcMachine, so no row is counted in both.
double CSXMF_QDZJF::calcMaterials(double *deductible, double *nonDeductible)
{
    FigureTotal sumDeductible;
    FigureTotal sumNonDeductible;
    ygzkce::eachDetail(m_reader, QStringLiteral("CSXM_LMMDetail"), QStringLiteral("2,4,5"), [&](const ygzkce::DetailRow &d) {
        // The presets are set again for each row because lookupRate leaves them alone when no
        // table knows the material: such a row counts as deductible at 0.17. Declared outside the
        // lambda, they would carry the previous row's rate over.
        double rate = 0.17;
        bool isDeductible = true;
        m_reader->lookupRate(d.dbid, d.dbItemID, d.code, &rate, &isDeductible, d.description);
        FigureTotal &into = isDeductible ? sumDeductible : sumNonDeductible;
        into += ygzkce::taxExcluded(d.marketAmount, rate);
    });
    *deductible = m_deductible = sumDeductible.value();
    *nonDeductible = m_nonDeductible = sumNonDeductible.value();
    return figureSum(sumDeductible.value(), sumNonDeductible.value());
}

// Same lookup as for the materials, but the deductible flag is not used: machine amounts go into
// one sum whatever the flag says.
double CSXMF_QDZJF::calcMachine()
{
    FigureTotal sum;
    ygzkce::eachDetail(m_reader, QStringLiteral("CSXM_LMMDetail"), QStringLiteral("3"), [&](const ygzkce::DetailRow &d) {
        double rate = 0.17;
        bool isDeductible = true;
        m_reader->lookupRate(d.dbid, d.dbItemID, d.code, &rate, &isDeductible, d.description);
        sum += ygzkce::taxExcluded(d.marketAmount, rate);
    });
    m_machine = sum.value();
    return sum.value();
}

// The five steps return 0 and write no member, so labour and machines read as 0 after this unless
// a derived class overrides a step.
double CSXMF_JJZJF::calculate()
{
    calcStep1();
    calcStep2();
    calcStep3();
    calcStep4();
    calcStep5();
    return 0;
}

// ---- YGZKCEZZSReader ----

void YGZKCEZZSReader::prepareRow()
{
    const KTBTable table = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("AddedTax"));
    m_currentRow = table.newRecord();
    m_currentRow.setAsInteger(QStringLiteral("BidNodeID"), m_bidNodeID);
    // Appended while it holds only the unit's id; the rates below and the sums of the later steps
    // are written through m_currentRow afterwards.
    table.append(m_currentRow);

    const KTBTable nodes = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    const KTBTable tempRates = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
    const QString province = m_project ? m_project->province() : QString();
    // One overhead rate serves three fields: the general one and one for each kind of measure
    // splitter. readCsxm later reads the "OverheadRate_Csxm_jjzjf" field, whichever splitter it
    // chose.
    const auto writeOverhead = [this](double rate) {
        m_currentRow.setAsFloat(QStringLiteral("OverheadRate"), rate);
        m_currentRow.setAsFloat(QStringLiteral("OverheadRate_Csxm_jjzjf"), rate);
        m_currentRow.setAsFloat(QStringLiteral("OverheadRate_Csxm_qdzjf"), rate);
    };
    const int nodeCount = nodes.recordCount();
    for (int i = 0; i < nodeCount; ++i) {
        const KTBRecord node = nodes.records(i);
        if (node.asInteger(QStringLiteral("BidNodeID")) != m_bidNodeID)
            continue;
        // Here the rates come from the "TempRate" rows with the same trade as the unit's node.
        // Provinces other than the two named leave the rate fields unwritten.
        if (province == QStringLiteral("北京")) {
            const int trade = node.asInteger(QStringLiteral("NormTradeID"));
            const int rateCount = tempRates.recordCount();
            for (int r = 0; r < rateCount; ++r) {
                const KTBRecord rate = tempRates.records(r);
                // A rate row without a trade is skipped before its number is compared, so it
                // cannot match a node by accident.
                if (rate.isNull(QStringLiteral("NormTradeID")) || rate.asInteger(QStringLiteral("NormTradeID")) != trade)
                    continue;
                const double safe = rate.asFloat(QStringLiteral("SafeRate"));
                const double overhead = rate.asFloat(QStringLiteral("OverheadRate"));
                // Zero means no rate given and does not overwrite. The loop runs on after a match,
                // so the last nonzero value wins: overhead rates 5, 0 and 7 leave 7, while 5 and 0
                // leave 5.
                if (safe != 0)
                    m_currentRow.setAsFloat(QStringLiteral("SafeRate_Csxm_jjzjf"), safe);
                if (overhead != 0)
                    writeOverhead(overhead);
            }
        } else if (province == QStringLiteral("重庆")) {
            // This province has its overhead rate on the node itself and sets no safe rate.
            const double overhead = node.asFloat(QStringLiteral("GLFRatePercent"));
            if (overhead != 0)
                writeOverhead(overhead);
        }
    }
}

// The parts are virtual, so a derived reader can replace one of them and keep the others. Each
// writes its own fields and none reads another's result.
void YGZKCEZZSReader::readFbfx()
{
    readFbfxLabor();
    readFbfxMaterial();
    readFbfxMachine();
    readFbfxOther();
}

// Labour goes in at its market amount, with no rate lookup and no tax taken out.
void YGZKCEZZSReader::readFbfxLabor()
{
    FigureTotal sum;
    // A null pointer means the table could not be read in advance, and the statement below answers
    // instead. A list without rows is a valid answer: the sum stays 0 and is written. Rows with a
    // null cost type are passed over before their number is looked at.
    if (const QVector<ygzkce::UnitDetail> *details = unitDetails(QStringLiteral("FBFX_LMMDetail"))) {
        for (const ygzkce::UnitDetail &d : *details)
            if (!d.costTypeNull && d.row.costTypeID == 1)
                sum += d.row.marketAmount;
        m_currentRow.setAsFloat(QStringLiteral("LaborAmount_Fbfx"), sum.value());
        return;
    }
    const KTBTable rows = m_ygzModel.executeSQL(
        ktbStatement(QStringLiteral("select * FROM FBFX_LMMDetail where (CostTypeId in [1]) and (BidNodeID=%1);"),
                     {m_bidNodeID}),
        false);
    const int count = rows.isNull() ? 0 : rows.recordCount();
    for (int i = 0; i < count; ++i)
        sum += rows.records(i).asFloat(QStringLiteral("MarketAmount"));
    m_currentRow.setAsFloat(QStringLiteral("LaborAmount_Fbfx"), sum.value());
}

// Splits cost types 2, 4 and 5 by deductibility, each row net of its own rate, and stores both
// parts and their total.
void YGZKCEZZSReader::readFbfxMaterial()
{
    FigureTotal deductible;
    FigureTotal nonDeductible;
    ygzkce::eachDetail(this, QStringLiteral("FBFX_LMMDetail"), QStringLiteral("2,4,5"), [&](const ygzkce::DetailRow &d) {
        double rate = 0.17;
        bool isDeductible = true;
        lookupRate(d.dbid, d.dbItemID, d.code, &rate, &isDeductible, d.description);
        FigureTotal &into = isDeductible ? deductible : nonDeductible;
        into += ygzkce::taxExcluded(d.marketAmount, rate);
    });
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible"), deductible.value());
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"), nonDeductible.value());
    // The result pages read the whole material amount; without it a unit without machines would
    // have no material and machine cost at all under VAT.
    m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Fbfx"), figureSum(deductible.value(), nonDeductible.value()));
}

// Cost type 3 alone, net of tax. Deductible and non-deductible machines share one field, so the
// flag from the lookup is ignored.
void YGZKCEZZSReader::readFbfxMachine()
{
    FigureTotal sum;
    ygzkce::eachDetail(this, QStringLiteral("FBFX_LMMDetail"), QStringLiteral("3"), [&](const ygzkce::DetailRow &d) {
        double rate = 0.17;
        bool isDeductible = true;
        lookupRate(d.dbid, d.dbItemID, d.code, &rate, &isDeductible, d.description);
        sum += ygzkce::taxExcluded(d.marketAmount, rate);
    });
    m_currentRow.setAsFloat(QStringLiteral("MachineAmount_Fbfx"), sum.value());
}

// Runs the statement on the business model, not the conversion model, and returns the first field
// of the first row, whatever its name. No result or no row gives 0, so a caller cannot tell that
// from a real 0.
double YGZKCEZZSReader::scalarAmount(const QString &statement)
{
    const KTBTable result = m_businessModel.executeSQL(statement, false);
    if (result.isNull() || result.recordCount() < 1)
        return 0;
    return result.records(0).asFloatOf(0);
}

double YGZKCEZZSReader::laborAmountFbfx() const { return m_currentRow.asFloat(QStringLiteral("LaborAmount_Fbfx")); }

double YGZKCEZZSReader::materialAmountFbfx() const
{
    return m_currentRow.asFloat(QStringLiteral("MaterialAmount_Fbfx"));
}

double YGZKCEZZSReader::machineAmountFbfx() const { return m_currentRow.asFloat(QStringLiteral("MachineAmount_Fbfx")); }

// Chooses the splitter, writes the mode and the unit price measures, then lets the splitter
// calculate. It needs the row and the rates from prepareRow, because the rates are read back from
// m_currentRow.
void YGZKCEZZSReader::readCsxm()
{
    std::unique_ptr<CSXMF_BASE> splitter;
    // The two amounts are compared exactly, so any difference between types 1204 and 1200 selects
    // the splitter by bills, mode 1. With 500 and 800 it is mode 1, with 500 and 500 mode 0.
    if (grossRateAmount(1204) != grossRateAmount(1200)) {
        splitter.reset(new CSXMF_QDZJF(this));
        splitter->setMode(1);
        m_csxmMode = 1;
    } else {
        splitter.reset(new CSXMF_JJZJF(this));
        splitter->setMode(0);
        m_csxmMode = 0;
    }
    m_currentRow.setAsInteger(QStringLiteral("CSFSF"), m_csxmMode);

    // Common tail of three statements, appended directly to the field name. It sums the measure
    // items whose title, or whose title's parent, has 单价措施 in its description.
    const QString unitPrice = QStringLiteral("[(pos('单价措施',~MeasureItemTitleID.Description)>0) or "
                                             "(pos('单价措施',~MeasureItemTitleID.~PID.Description)>0)].sum FROM "
                                             "CSXM:MeasureItem");
    const double labour = scalarAmount(QStringLiteral("select distinct LaborAmount") + unitPrice);
    const double material = scalarAmount(QStringLiteral("select distinct MaterialAmount") + unitPrice);
    const double machine = scalarAmount(QStringLiteral("select distinct MachineAmount") + unitPrice);
    m_currentRow.setAsFloat(QStringLiteral("JSCS_RGF"), labour);
    m_currentRow.setAsFloat(QStringLiteral("JSCS_CLF"), material);
    m_currentRow.setAsFloat(QStringLiteral("JSCS_JXF"), machine);

    const KTBTable nodes = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    const KTBRecord node = nodes.isNull() ? KTBRecord() : nodes.locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    // Without a node for the unit the basis passed on is 0, which replaces the splitter's own
    // default of 2.
    const int basis = node.isNull() ? 0 : node.asInteger(QStringLiteral("JFJS"));
    const double safeRate = m_currentRow.asFloat(QStringLiteral("SafeRate_Csxm_jjzjf"));
    const double overheadRate = m_currentRow.asFloat(QStringLiteral("OverheadRate_Csxm_jjzjf"));
    // This call does the calculation, so every getter of the splitter has to come after it.
    splitter->setParameters(basis, safeRate, overheadRate);
    m_currentRow.setAsFloat(QStringLiteral("LaborAmount_Csxm"), splitter->laborAmount());
    // Only mode 1 has material and machine amounts to store. In mode 0 those four fields are left
    // unwritten, while the labour field above is still set, to 0.
    if (splitter->mode() == 1) {
        double deductible = 0;
        double nonDeductible = 0;
        splitter->materialAmounts(&deductible, &nonDeductible);
        m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Csxm_Deductible"), deductible);
        m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Csxm_NoDeductible"), nonDeductible);
        m_currentRow.setAsFloat(QStringLiteral("MaterialAmount_Csxm"), figureSum(deductible, nonDeductible));
        m_currentRow.setAsFloat(QStringLiteral("MachineAmount_Csxm"), splitter->machineAmount());
    }
}

void YGZKCEZZSReader::readQtxm() { m_currentRow.setAsFloat(QStringLiteral("Amount_Qtxm"), grossRateAmount(1300)); }

void YGZKCEZZSReader::readLevyFee()
{
    m_currentRow.setAsFloat(QStringLiteral("LevyFeeAmount"), grossRateAmount(800));
}

// ---- YGZKCEZZSReaderCQ ----

int YGZKCEZZSReaderCQ::dbidOf(const KTBRecord &row) const
{
    // A row without its own DBID takes that of the unit's node. read() has to set m_nodeDBID
    // before the first sum, or the rate is looked up under the wrong id.
    return row.isNull(QStringLiteral("DBID")) ? m_nodeDBID : row.asInteger(QStringLiteral("DBID"));
}

// A missing item id becomes -1, not the node's value, and the lookup then still has the code and
// the description to go by.
int YGZKCEZZSReaderCQ::dbItemIDOf(const KTBRecord &row)
{
    return row.isNull(QStringLiteral("DBItemID")) ? -1 : row.asInteger(QStringLiteral("DBItemID"));
}

// The market amount of one row net of tax. The preset 0.1453 holds when no table knows the
// resource; the general reader presets 0.17 in the same place.
double YGZKCEZZSReaderCQ::taxExcludedOf(const KTBRecord &row)
{
    double rate = 0.1453;
    bool isDeductible = true;
    lookupRate(dbidOf(row), dbItemIDOf(row), row.asString(QStringLiteral("Code")), &rate, &isDeductible,
               row.asString(QStringLiteral("Description")));
    return ygzkce::taxExcluded(row.asFloat(QStringLiteral("MarketAmount")), rate);
}

namespace {
// Covers 2 to 5 inclusive, the same rows the general reader takes in two passes, "2,4,5" and "3".
bool isMaterialOrMachine(int costType) { return costType >= 2 && costType <= 5; }
} // namespace

// Sums all of the unit's rows, whatever their cost type: types 2 to 5 net of tax, the rest at
// market amount. A row of type 1 with 100 adds 100 unchanged.
void YGZKCEZZSReaderCQ::readCsrcj()
{
    const KTBTable rows = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("FBFX_LMMDetail"));
    FigureTotal sum;
    const int count = rows.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord row = rows.records(i);
        if (row.asInteger(QStringLiteral("BidNodeID")) != m_bidNodeID)
            continue;
        sum += isMaterialOrMachine(row.asInteger(QStringLiteral("CostTypeID"))) ? taxExcludedOf(row)
                                                                             : row.asFloat(QStringLiteral("MarketAmount"));
    }
    m_currentRow.setAsFloat(QStringLiteral("CSRCJ"), sum.value());
}

// The same rule as readCsrcj, applied to the measure resources.
void YGZKCEZZSReaderCQ::readCcsrcj()
{
    const KTBTable rows = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("CSXM_LMMDetail"));
    FigureTotal sum;
    const int count = rows.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord row = rows.records(i);
        if (row.asInteger(QStringLiteral("BidNodeID")) != m_bidNodeID)
            continue;
        sum += isMaterialOrMachine(row.asInteger(QStringLiteral("CostTypeID"))) ? taxExcludedOf(row)
                                                                             : row.asFloat(QStringLiteral("MarketAmount"));
    }
    m_currentRow.setAsFloat(QStringLiteral("CCSRCJ"), sum.value());
}

// Adds up only types 2 to 5, net of tax, over both detail tables. It is the taxed share of the two
// sums before it: a row of type 1 counts there but not here.
void YGZKCEZZSReaderCQ::readCljxhz()
{
    FigureTotal sum;
    for (const char *name : {"FBFX_LMMDetail", "CSXM_LMMDetail"}) {
        const KTBTable rows = m_ygzModel.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
        const int count = rows.recordCount();
        for (int i = 0; i < count; ++i) {
            const KTBRecord row = rows.records(i);
            if (row.asInteger(QStringLiteral("BidNodeID")) == m_bidNodeID &&
                isMaterialOrMachine(row.asInteger(QStringLiteral("CostTypeID"))))
                sum += taxExcludedOf(row);
        }
    }
    m_currentRow.setAsFloat(QStringLiteral("CLJXHZ"), sum.value());
}

// Does not call the base read(), so the general steps for labour, materials and measures do not
// run for this reader. The order matters: the model is refreshed, the node's DBID read, the row
// appended, and only then are the sums written.
void YGZKCEZZSReaderCQ::read()
{
    if (!prepareModels())
        return;
    const KTBTable nodes = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    const KTBRecord node = nodes.isNull() ? KTBRecord() : nodes.locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    m_nodeDBID = node.isNull() ? 0 : node.asInteger(QStringLiteral("DBID"));
    prepareRow();
    readCsrcj();
    readCcsrcj();
    readCljxhz();
}

// ---- YGZKCEZZSReaderYN ----

void YGZKCEZZSReaderYN::read()
{
    if (!prepareModels())
        return;
    prepareRow();
}

} // namespace YGZ

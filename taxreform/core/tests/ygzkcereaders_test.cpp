// The pricing readers on a conversion model of the kit's template and the unit models of the
// handler's fixture: the rows of business tax and VAT, the rate lookup order, the measure
// splitters, the Chongqing sums and the non-deductible list.
#include "core/ygzkcedeductiblereader.h"
#include "core/ygzkcereader.h"
#include "core/ygzkcezzsreader.h"
#include "core/ygzproject.h"
#include "kbyhand.h"
#include "kfixturedescription.h"
#include "kvncommon/kvnfiguretext.h"
#include "result/tabbkdk.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <algorithm>
#include <QFile>
#include <cmath>
#include <limits>
#include <memory>
#include <functional>
#include <gtest/gtest.h>

namespace ygzkcereaders_test {

using ktaxreform::ApplicationFolder;

// Marks a field that must still be null. NaN compares unequal even to itself, so it has to be
// recognised with std::isnan and not with ==.
const double kUnset = std::numeric_limits<double>::quiet_NaN();

// Parses the fixture again on each call, so a test may delete rows from its model without changing
// what another call returns. KTR_SOURCE_DIR must be a string literal, because it is joined to the
// path at compile time.
KTBModel unitModel(const char *id)
{
    QFile file(QStringLiteral(KTR_SOURCE_DIR "/tests/fixtures/taxreform_handler.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    KTBModel model = kfixture::modelFromText(QString::fromUtf8(file.readAll()), QString::fromLatin1(id), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return model;
}

// Keeps step names and percentages in the order they arrive. A reader gets only a pointer to it,
// so the recorder has to live at least as long as the reader.
struct Recorder : IYGZKCEReaderDelegate {
    QStringList steps;
    QList<double> progress;
    void onStep(QString step) override { steps << step; }
    void onProgress(double percent) override { progress << percent; }
};

// A conversion project of one province with its template model loaded.
class Conversion {
public:
    // The model is fetched after the work folder is prepared, and it shares its data with the
    // project: rows added through it are what the readers find, and the rows they write are read
    // back through it. The ProjectInfo row carries the province that the VAT readers go by.
    explicit Conversion(const char *province)
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        model = m_project.ygzModel();
        add("ProjectInfo", {{"Province", QString::fromUtf8(province)}});
    }
    // The model handle is released before the project is cleared. The application folder is set
    // through a static function and would outlast this object, so it is reset as well.
    ~Conversion()
    {
        model = KTBModel();
        m_project.clear();
        YGZProject::setApplicationFolder(QString());
    }
    YGZProject *project() { return &m_project; }

    // Fills a new record field by field, appends it and returns it. The record stays usable after
    // the append, which node() relies on to read the key.
    KTBRecord add(const char *table, const QVariantMap &values)
    {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        KTBRecord record = t.newRecord();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        t.append(record);
        return record;
    }
    // Adds a bid node and returns its key. NodeType is inserted last, so it is 2 even if the
    // caller passed another value.
    int node(const QVariantMap &values)
    {
        QVariantMap all = values;
        all.insert(QStringLiteral("NodeType"), 2);
        return add("BidNode", all).asInteger(QStringLiteral("BidNodeID"));
    }
    // Adds one resource row to a unit's bills or measures. In the cases below cost type 1 is
    // labour, 3 is machines, and 2, 4 and 5 are materials. The two ids are QVariant so that a case
    // can pass an empty one and leave the id without a value.
    void detail(const char *table, int bid, int costType, QVariant dbid, QVariant dbItemID, const char *code,
                const char *description, double amount)
    {
        add(table, {{"BidNodeID", bid}, {"CostTypeID", costType}, {"DBID", dbid}, {"DBItemID", dbItemID},
                    {"Code", QString::fromUtf8(code)}, {"Description", QString::fromUtf8(description)},
                    {"MarketAmount", amount}});
    }
    int count(const char *table) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(table)).recordCount(); }
    // Finds the result row of a unit by its BidNodeID; expectFields then asserts that the record
    // is not null, so a reader that wrote no row fails there.
    KTBRecord row(const char *table, int bid)
    {
        return model.findTable(QStringLiteral("DB"), QString::fromLatin1(table)).locate(QStringLiteral("BidNodeID"), bid);
    }

    KTBModel model;

private:
    ApplicationFolder m_app;
    YGZProject m_project;
};

struct Field {
    const char *name;
    double value; // kUnset: the field was not written
};

// Tells a field that was not written from one written as 0: kUnset demands null, any other value
// is compared within 1e-9 to absorb division rounding. It returns void because ASSERT_FALSE needs
// that, and the assertion leaves this helper only, so the calling test goes on.
void expectFields(const KTBRecord &row, std::initializer_list<Field> fields, const char *label)
{
    ASSERT_FALSE(row.isNull()) << label;
    for (const Field &f : fields) {
        const QString name = QString::fromLatin1(f.name);
        if (std::isnan(f.value))
            EXPECT_TRUE(row.isNull(name)) << label << " " << f.name << " = " << row.asFloat(name);
        else
            EXPECT_NEAR(row.asFloat(name), f.value, 1e-9) << label << " " << f.name;
    }
}

// The figures every reader case starts from: one Beijing unit (trade 1, DBID 1) of model bjA with
// labour 1000, M1 2500 (rate 0.25, deductible), M2 1130 (0.13, not deductible), M3 400 that no
// table knows, a machine of 1170 without rate and a measure material M1 of 240.
// Removes the rows of a business table of the unit model that the test does not want.
void withoutRows(const KTBModel &model, const char *table, const std::function<bool(const KTBRecord &)> &drop)
{
    const KTBTable t = model.findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(table));
    ASSERT_FALSE(t.isNull()) << table;
    // Runs from the last row to the first, since removing a row shifts the ones behind it; going
    // forward, the row after a removed one would be skipped.
    for (int i = t.recordCount() - 1; i >= 0; --i)
        if (drop(t.records(i)))
            t.remove(t.records(i));
}

// M3 (item 103) and J1 (item 104) get no rate entry on purpose, so the readers must fall back to
// their defaults for them. GLFRatePercent 0.2 differs from the overhead rates in TempRate, which
// shows where a province takes its rate from.
int addBeijingUnit(Conversion &c)
{
    const int bid = c.node({{"NormTradeID", 1}, {"DBID", 1}, {"JFJS", 1}, {"GLFRatePercent", 0.2}});
    c.detail("FBFX_LMMDetail", bid, 1, 1, 100, "R1", "人工", 1000);
    c.detail("FBFX_LMMDetail", bid, 2, 1, 101, "M1", "钢筋", 2500);
    c.detail("FBFX_LMMDetail", bid, 4, 1, 102, "M2", "水泥", 1130);
    c.detail("FBFX_LMMDetail", bid, 5, 1, 103, "M3", "砂", 400);
    c.detail("FBFX_LMMDetail", bid, 3, 1, 104, "J1", "机械", 1170);
    c.detail("CSXM_LMMDetail", bid, 2, 1, 101, "M1", "钢筋", 240);
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 101}, {"Code", "M1"}, {"Rate", 0.25}, {"IsDeductible", true}});
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 102}, {"Code", "M2"}, {"Rate", 0.13}, {"IsDeductible", false}});
    return bid;
}

// Runs one reader from setup to result. Reader cannot be deduced from the arguments, so callers
// name it; the type needs a default constructor, these four setters and read(). The reader is gone
// on return, so results are checked through the conversion model and the recorder.
template <class Reader>
void runReader(Conversion &c, const KTBModel &business, int bid, Recorder *recorder = nullptr)
{
    Reader reader;
    reader.setDelegate(recorder);
    reader.setProject(c.project());
    reader.setBusinessModel(business);
    reader.setBidNodeID(bid);
    reader.read();
}

TEST_F(TaxReformPricingReaders, ReadersWithoutBidNodeOrBusinessModelMakeNoRowAndNoProgress)
{
    Conversion c("北京");
    const int bid = addBeijingUnit(c);
    const KTBModel business = unitModel("bjA");
    const struct {
        bool model;
        bool node;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    // Five readers share one recorder in each round, so the empty lists at the end speak for all
    // of them. The node id -1 stands for no unit.
    for (const auto &k : cases) {
        Recorder recorder;
        const KTBModel m = k.model ? business : KTBModel();
        const int id = k.node ? bid : -1;
        runReader<YGZKCEYYSReader>(c, m, id, &recorder);
        runReader<YGZ::YGZKCEYYSReaderQC>(c, m, id, &recorder);
        runReader<YGZ::YGZKCEZZSReader>(c, m, id, &recorder);
        runReader<YGZ::YGZKCEZZSReaderCQ>(c, m, id, &recorder);
        runReader<YGZ::YGZKCEZZSReaderYN>(c, m, id, &recorder);
        EXPECT_EQ(c.count("SalesTax") + c.count("AddedTax"), 0) << k.model << k.node;
        EXPECT_TRUE(recorder.progress.isEmpty() && recorder.steps.isEmpty()) << k.model << k.node;
    }
    // Without a project there is no conversion model.
    YGZKCEYYSReader orphan;
    // This reader has a valid unit and business model but no project, and read() must return
    // without adding a row to the other project's table.
    orphan.setBusinessModel(business);
    orphan.setBidNodeID(bid);
    orphan.read();
    EXPECT_EQ(c.count("SalesTax"), 0);
}

TEST_F(TaxReformPricingReaders, BusinessTaxReaderFillsOneSalesTaxRow)
{
    Conversion c("北京");
    const int bid = addBeijingUnit(c);
    Recorder recorder;
    runReader<YGZKCEYYSReader>(c, unitModel("bjA"), bid, &recorder);
    // The whole sequence is compared, so a skipped, repeated or reordered progress report fails,
    // not just a wrong final value.
    EXPECT_EQ(recorder.progress, (QList<double>{20, 40, 60, 70, 80, 90, 100}));
    EXPECT_EQ(c.count("SalesTax"), 1);
    // The material split keeps tax-included amounts: deductible + non-deductible = 2500 + 1130 + 400.
    // The fee summary's lines as the file stores them: bills 1000 + 3630 + 1170 + 70 + 40 = 5910,
    // measures 300 + 200 + 100 + 40 + 20 = 660, tax 3.41 % of 5910 + 660 + 500 + 100 = 7170.
    expectFields(c.row("SalesTax", bid),
                 {{"Amount_Fbfx", 5910}, {"LaborAmount_Fbfx", 1000}, {"MaterialAmount_Fbfx", 4030},
                  {"MachineAmount_Fbfx", 1170}, {"OverheadAmount_Fbfx", 70}, {"ProfitAmount_Fbfx", 40},
                  {"MaterialAmount_Fbfx_Deductible", 2900}, {"MaterialAmount_Fbfx_NoDeductible", 1130},
                  {"Amount_Csxm", 660}, {"LaborAmount_Csxm", 300}, {"MaterialAmount_Csxm", 200},
                  {"MachineAmount_Csxm", 100}, {"OverheadAmount_Csxm", 40}, {"ProfitAmount_Csxm", 20},
                  {"MaterialAmount_Csxm_Deductible", 240}, {"MaterialAmount_Csxm_NoDeductible", 0},
                  {"Amount_Qtxm", 500}, {"LevyFeeAmount", 100}, {"Tax", 7170 * 0.0341}, {"Amount", 7170 * 1.0341}, {"ZZCS", kUnset},
                  {"LaborDE_BQ", kUnset}},
                 "bjA");

    // Equal measure totals (1200 = 1204) split nothing; no type 900 gives Tax 0 (its total: 5910 +
    // 660 + 200 + 50 with 3.41 %).
    const int second = c.node({{"NormTradeID", 2}, {"DBID", 1}});
    // Without this row the zeros expected below would prove nothing: a split that did run would
    // put 1130 into the non-deductible field, as M2 is not deductible.
    c.detail("CSXM_LMMDetail", second, 4, 1, 102, "M2", "水泥", 1130);
    const KTBModel untaxed = unitModel("bjB");
    // Removing the type 900 rows affects Tax only. Amount still contains the tax, 6820 x 1.0341,
    // so the two fields are not derived from each other.
    withoutRows(untaxed, "Summary", [](const KTBRecord &r) { return r.asInteger(QStringLiteral("GrossRateTypeID")) == 900; });
    runReader<YGZKCEYYSReader>(c, untaxed, second);
    expectFields(c.row("SalesTax", second),
                 {{"MaterialAmount_Csxm_Deductible", 0}, {"MaterialAmount_Csxm_NoDeductible", 0}, {"Tax", 0},
                  {"Amount", 6820 * 1.0341}},
                 "bjB");
}

TEST_F(TaxReformPricingReaders, QCReaderAddsResourceAndMeasureTitleFields)
{
    Conversion c("重庆");
    const int bid = addBeijingUnit(c);
    runReader<YGZ::YGZKCEYYSReaderQC>(c, unitModel("bjA"), bid);
    // BQEstiStyle 1: ZZCS and JSCS from the root title (organisational 66, technical 594);
    // resources without list details. The price differences are market less adjusted rate:
    // bills R1 -100, M1 -500, M2 -282.5, J1 -234 (JC_BQ -1116.5), measures R1 -30, M1 -40, J1 -20
    // (-90). Measures at adjusted rates: labour 3 x 110, steel 4 x 60, machines 10 x 12; at budget
    // rates labour 3 x 100, machines 10 x 10. CLJXHZ: materials and machines at market amounts,
    // bills 2500 + 1130 + 1170 and measures 200 + 100.
    expectFields(c.row("SalesTax", bid),
                 {{"LaborAmount_Fbfx", 1100}, {"MaterialAmount_Fbfx", 4412.5}, {"MachineAmount_Fbfx", 1404},
                  {"LaborDE_BQ", 1000}, {"MachineDE_BQ", 1170}, {"JC_BQ", -1116.5}, {"FRCJ", 6200},
                  {"MaterialAmount_Fbfx_Deductible", 2900}, {"ZZCS", 66}, {"JSCS", 594}, {"Labor_JSCS", 330},
                  {"Material_JSCS", 240}, {"Machine_JSCS", 120}, {"Overhead_JSCS", 40}, {"Profit_JSCS", 20},
                  {"JRCJ", 240}, {"JC_JSCS", -90}, {"LaborDE_JSCS", 300}, {"MachineDE_JSCS", 100}, {"ZCBFWF", 100},
                  {"CLJXHZ", 4800 + 300}},
                 "bjA");
    // BQEstiStyle 3: ZZCS from the titles of type 2 (总价措施 66), JSCS from those of type 1
    // (单价措施项目 594); a unit without other items leaves ZCBFWF unwritten.
    const int second = c.node({{"NormTradeID", 2}, {"DBID", 1}});
    const KTBModel noOthers = unitModel("bjB");
    // The predicate accepts each row, so OtherItem stays as a table but has no records, and ZCBFWF
    // must then be null rather than 0.
    withoutRows(noOthers, "OtherItem", [](const KTBRecord &) { return true; });
    runReader<YGZ::YGZKCEYYSReaderQC>(c, noOthers, second);
    expectFields(c.row("SalesTax", second), {{"ZZCS", 66}, {"JSCS", 594}, {"ZCBFWF", kUnset}}, "bjB");
}

TEST_F(TaxReformPricingReaders, GrossRatesAndDictionaryFieldsComeOnlyFromPlainNames)
{
    Conversion c("北京");
    const int bid = addBeijingUnit(c);
    YGZKCEYYSReader reader;
    reader.setProject(c.project());
    reader.setBusinessModel(unitModel("bjA"));
    reader.setBidNodeID(bid);
    // read() is not called here; the setters alone are enough for these lookups in the business
    // model. An unknown type such as 4711 also gives the amount 0, so hasGrossRateType is needed
    // to tell a missing type from one whose amount is zero.
    EXPECT_EQ(reader.grossRateAmount(1204), 66);
    EXPECT_TRUE(reader.hasGrossRateType(900));
    EXPECT_EQ(reader.grossRateAmount(4711), 0);
    EXPECT_FALSE(reader.hasGrossRateType(4711));
    const struct {
        int id;
        double amount;
    } cases[] = {{600, 40}, {700, 20}, {601, 0}, {999, 0}};
    for (const auto &k : cases)
        EXPECT_EQ(reader.dictionaryAmount(k.id), k.amount) << k.id;
    // The argument is put where a field name belongs. Text that is more than a plain name must
    // give 0 and not become part of a statement.
    EXPECT_EQ(reader.measureTitleAmount(QStringLiteral("LaborAmount FROM X;")), 0);
}

TEST_F(TaxReformPricingReaders, MaterialRateLookupTriesItemCodeThenDescription)
{
    Conversion c("北京");
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 7}, {"Code", "C7"}, {"Rate", 0.25}, {"IsDeductible", false}});
    // A second row for code C7 with another rate and flag. A lookup by code that took the last
    // match would answer 0.5 and true instead of 0.25 and false.
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 8}, {"Code", "C7"}, {"Rate", 0.5}, {"IsDeductible", true}});
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 9}, {"Code", "C'9"}, {"Rate", 0.5}, {"IsDeductible", false}});
    c.add("CostRateSupplement", {{"DBID", 1}, {"Description", "5' 钢管"}, {"Rate", 0.125}, {"IsDeductible", false}});
    const struct {
        int dbItemID;
        const char *code;
        const char *description;
        double rate;
        bool deductible;
    } cases[] = {
        {7, "C7", "", 0.25, false},           // by DBItemID before the code's row
        {70, "C7", "", 0.25, false},          // by code: the first row of the code
        {70, "C'9", "", 0.5, false},          // a quoted code
        {70, "X", "5' 钢管", 0.125, false},   // a quoted description in the supplement
        {70, "X' or '1'='1", "x' or 'a'='a", 0.17, true}, // quotes change no condition: presets stay
        {70, "X", "无", 0.17, true},
        {70, "c7", "", 0.17, true},           // exact comparison: no other case, no trailing blank
        {70, "C7 ", "", 0.17, true},
    };
    // The queries and the tables read once answer alike.
    const YGZMaterialRates rates(c.model);
    for (const auto &k : cases) {
        // Rate and flag are passed in with presets and overwritten only on a match, so a lookup
        // that finds nothing leaves 0.17 and true. No rate in the tables is 0.17, which makes an
        // untouched preset recognisable.
        double rate = 0.17;
        bool deductible = true;
        YGZKCEReader::lookupMaterialRate(c.model, 1, k.dbItemID, QString::fromUtf8(k.code), &rate, &deductible,
                                         QString::fromUtf8(k.description));
        EXPECT_EQ(rate, k.rate) << k.code << " " << k.description;
        EXPECT_EQ(deductible, k.deductible) << k.code << " " << k.description;
        // The presets are restored before the second lookup. Otherwise a lookup that found nothing
        // would still show the values left by the first one and pass.
        rate = 0.17;
        deductible = true;
        rates.lookup(1, k.dbItemID, QString::fromUtf8(k.code), &rate, &deductible, QString::fromUtf8(k.description));
        EXPECT_EQ(rate, k.rate) << "read once: " << k.code << " " << k.description;
        EXPECT_EQ(deductible, k.deductible) << "read once: " << k.code << " " << k.description;
    }
}

TEST_F(TaxReformPricingReaders, VatReaderDividesMaterialsAndMachinesByTheirRates)
{
    Conversion c("北京");
    const int bid = addBeijingUnit(c);
    // Two rate rows of the trade: the later non-zero values win; another trade's row is ignored.
    c.add("TempRate", {{"NormTradeID", 1}, {"SafeRate", 0.02}, {"OverheadRate", 0.1}});
    // The overhead rate 0.0 of this later row does not replace the 0.1 read before, while its safe
    // rate 0.03 does replace 0.02.
    c.add("TempRate", {{"NormTradeID", 1}, {"SafeRate", 0.03}, {"OverheadRate", 0.0}});
    c.add("TempRate", {{"NormTradeID", 2}, {"SafeRate", 0.9}, {"OverheadRate", 0.9}});
    runReader<YGZ::YGZKCEZZSReader>(c, unitModel("bjA"), bid);
    // The only measure material is M1, so its deductible part is 240 / 1.25 = 192 and the
    // non-deductible part is written as 0. The unit has no machine row in its measures, hence 0
    // there too. Tax, Amount and CSRCJ stay null after this reader.
    expectFields(c.row("AddedTax", bid),
                 {{"SafeRate_Csxm_jjzjf", 0.03}, {"OverheadRate", 0.1}, {"OverheadRate_Csxm_jjzjf", 0.1},
                  {"OverheadRate_Csxm_qdzjf", 0.1}, {"LaborAmount_Fbfx", 1000},
                  // M1 2500 / 1.25 plus M3 400 / 1.17 (no rate entry, deductible); M2 1130 / 1.13.
                  {"MaterialAmount_Fbfx_Deductible", 2000 + 400 / 1.17},
                  {"MaterialAmount_Fbfx_NoDeductible", 1130 / (1 + 0.13)}, {"MachineAmount_Fbfx", 1170 / 1.17},
                  // The materials' total holds both parts: 2000 + 400 / 1.17 + 1000.
                  {"MaterialAmount_Fbfx", 3000 + 400 / 1.17},
                  // The items of 单价措施项目: labour 270, materials 180, machines 90.
                  {"CSFSF", 1}, {"JSCS_RGF", 270}, {"JSCS_CLF", 180}, {"JSCS_JXF", 90}, {"LaborAmount_Csxm", 300},
                  {"MaterialAmount_Csxm_Deductible", 192}, {"MaterialAmount_Csxm_NoDeductible", 0},
                  {"MachineAmount_Csxm", 0}, {"Amount_Qtxm", 500}, {"LevyFeeAmount", 100}, {"Tax", kUnset},
                  {"Amount", kUnset}, {"CSRCJ", kUnset}},
                 "Beijing bjA");

    // Equal measure totals: the norm splitter, CSFSF 0 and no measure material or machine fields.
    const int second = c.node({{"NormTradeID", 2}, {"DBID", 1}});
    // This unit belongs to trade 2, so it takes the safe rate 0.9 from the TempRate row that the
    // first unit had to ignore.
    runReader<YGZ::YGZKCEZZSReader>(c, unitModel("bjB"), second);
    expectFields(c.row("AddedTax", second),
                 {{"CSFSF", 0}, {"LaborAmount_Csxm", 0}, {"MaterialAmount_Csxm_Deductible", kUnset},
                  {"MaterialAmount_Csxm_NoDeductible", kUnset}, {"MachineAmount_Csxm", kUnset},
                  {"SafeRate_Csxm_jjzjf", 0.9}},
                 "Beijing bjB");
}

TEST_F(TaxReformPricingReaders, VatRatesFollowTheProvince)
{
    const struct {
        const char *province;
        double safe;
        double overhead;
    } cases[] = {{"北京", 0.03, 0.1}, {"重庆", kUnset, 0.2}, {"河南", kUnset, kUnset}};
    // Each province gets its own project, and the destructor resets the application folder before
    // the next round. With the same TempRate row, 北京 takes both rates from it, 重庆 takes the
    // overhead rate 0.2 from the node's GLFRatePercent and no safe rate, and 河南 gets neither.
    for (const auto &k : cases) {
        Conversion c(k.province);
        const int bid = addBeijingUnit(c);
        c.add("TempRate", {{"NormTradeID", 1}, {"SafeRate", 0.03}, {"OverheadRate", 0.1}});
        runReader<YGZ::YGZKCEZZSReaderYN>(c, unitModel("bjA"), bid);
        // LaborAmount_Fbfx must be null in all three provinces, although the unit has bill labour
        // of 1000.
        expectFields(c.row("AddedTax", bid),
                     {{"SafeRate_Csxm_jjzjf", k.safe}, {"OverheadRate", k.overhead},
                      {"OverheadRate_Csxm_qdzjf", k.overhead}, {"LaborAmount_Fbfx", kUnset}},
                     k.province);
    }
}

TEST_F(TaxReformPricingReaders, ChongqingSumsTakeTheNodeDbidAndMinusOneForMissingIds)
{
    Conversion c("重庆");
    const int bid = c.node({{"NormTradeID", 1}, {"DBID", 7}});
    const int other = c.node({{"NormTradeID", 1}, {"DBID", 7}});
    // The empty ids make the reader use the node's DBID 7 and the item id -1. For the labour row
    // this changes nothing, as labour is added without division.
    c.detail("FBFX_LMMDetail", bid, 1, QVariant(), QVariant(), "R1", "人工", 1000);
    c.detail("FBFX_LMMDetail", bid, 2, QVariant(), QVariant(), "Q1", "钢材", 1250); // DBID 7, DBItemID -1
    c.detail("FBFX_LMMDetail", bid, 3, 7, 5, "J9", "机械", 1145.3);                  // no entry: 1.1453
    c.detail("CSXM_LMMDetail", bid, 4, 7, 6, "Q2", "砖", 1500);
    c.detail("CSXM_LMMDetail", bid, 1, 7, 1, "R1", "人工", 10);
    // Belongs to another unit with the same DBID, and its amount is large enough to spoil the sums
    // if the reader did not filter by BidNodeID.
    c.detail("FBFX_LMMDetail", other, 2, 7, 6, "Q2", "砖", 99999);
    // The code "x" differs from Q1, so this entry can only be found through DBItemID -1. It turns
    // 1250 into 1250 / 1.25 = 1000.
    c.add("CostRateDeductible", {{"DBID", 7}, {"DBItemID", -1}, {"Code", "x"}, {"Rate", 0.25}, {"IsDeductible", false}});
    c.add("CostRateDeductible", {{"DBID", 7}, {"DBItemID", 6}, {"Code", "Q2"}, {"Rate", 0.5}, {"IsDeductible", true}});
    Recorder recorder;
    runReader<YGZ::YGZKCEZZSReaderCQ>(c, unitModel("bjA"), bid, &recorder);
    // Unlike the business-tax reader, this one reports no progress even for a valid unit.
    EXPECT_TRUE(recorder.progress.isEmpty());
    // Each divided amount comes to 1000. CSRCJ is the bills' labour, material and machines, 3000;
    // CCSRCJ is the labour of bills and measures, 1010; CLJXHZ is materials and machines of both,
    // 1000 + 1000 + 1500 / 1.5 = 3000.
    expectFields(c.row("AddedTax", bid),
                 {{"CSRCJ", 1000 + 1000 + 1145.3 / 1.1453}, {"CCSRCJ", 1000 + 10},
                  {"CLJXHZ", 1000 + 1145.3 / 1.1453 + 1000}, {"OverheadRate", kUnset}, {"LaborAmount_Fbfx", kUnset}},
                 "Chongqing");
}

TEST_F(TaxReformPricingReaders, MeasureSplittersSplitOrAnswerZero)
{
    Conversion c("北京");
    const int bid = addBeijingUnit(c);
    c.detail("CSXM_LMMDetail", bid, 4, 1, 102, "M2", "水泥", 1130);
    c.detail("CSXM_LMMDetail", bid, 3, 1, 104, "J1", "机械", 117);
    c.detail("CSXM_LMMDetail", bid, 5, 1, 109, "M9", "无税率", 117); // 1.17, deductible
    YGZ::YGZKCEZZSReader reader;
    reader.setProject(c.project());
    reader.setBusinessModel(unitModel("bjA"));
    reader.setBidNodeID(bid);
    reader.read(); // sets the reader's conversion model
    // The splitter receives a pointer to the reader. Both splitters are declared after it and are
    // therefore destroyed before it.
    std::unique_ptr<YGZ::CSXMF_BASE> bills(new YGZ::CSXMF_QDZJF(&reader));
    bills->setMode(1);
    bills->setParameters(1, 0.03, 0.1);
    // Starts at -1, a value no split of positive amounts can give, so an output that was left
    // unwritten shows up.
    double deductible = -1;
    double nonDeductible = -1;
    const double materials = bills->materialAmounts(&deductible, &nonDeductible);
    EXPECT_NEAR(materials, deductible + nonDeductible, 1e-9);
    // M1 gives 240 / 1.25 = 192. M9 has no rate entry, so it is divided by 1.17 and counts as
    // deductible: 117 / 1.17 = 100, together 292.
    EXPECT_NEAR(deductible, 240 / 1.25 + 100, 1e-9);
    EXPECT_NEAR(nonDeductible, 1130 / (1 + 0.13), 1e-9);
    EXPECT_NEAR(bills->machineAmount(), 100, 1e-9);
    // The unit has no labour row among its measures, so the 300 comes from the business model, the
    // same measure labour that the business-tax reader stores.
    EXPECT_EQ(bills->laborAmount(), 300);

    std::unique_ptr<YGZ::CSXMF_BASE> norms(new YGZ::CSXMF_JJZJF(&reader));
    norms->setParameters(3, 0.5, 0.5);
    // The norm splitter answers 0 for this unit, although its measures hold materials and
    // machines. materialAmounts also writes its two outputs here, so they are checked in a
    // statement of their own.
    EXPECT_EQ(norms->laborAmount() + norms->materialAmount() + norms->machineAmount() + norms->extraAmount1() +
                  norms->extraAmount2() + norms->materialAmounts(&deductible, &nonDeductible),
              0);
    // Both variables still held the bill splitter's results, 292 and 1000, before that call, so 0
    // shows that the outputs are overwritten and not just left alone.
    EXPECT_EQ(deductible + nonDeductible, 0);
}

TEST_F(TaxReformPricingReaders, NonDeductibleListSumsEachMaterialOverUnitsPerPass)
{
    Conversion c("北京");
    const int a = c.node({{"DBID", 1}});
    const int b = c.node({{"DBID", 1}});
    // M2: rate 0.25, not deductible, in both units' bills and in the measures.
    c.detail("FBFX_LMMDetail", a, 4, 1, 102, "M2", "水泥", 1000);
    // The same material in a second unit is added to the first one's: 1000 + 250 = 1250 in the
    // bills, and 1250 / 1.25 = 1000 without tax. The measures are a separate pass with a row of
    // their own, 500 / 1.25 = 400.
    c.detail("FBFX_LMMDetail", b, 4, 1, 102, "M2", "水泥", 250);
    c.detail("CSXM_LMMDetail", a, 4, 1, 102, "M2", "水泥", 500);
    // Z0: rate 0, not deductible: Amount_Added = Amount_Sales.
    c.detail("FBFX_LMMDetail", a, 2, 1, 200, "Z0", "零税率", 300);
    // Q': found by its quoted description in the supplement.
    c.detail("FBFX_LMMDetail", a, 5, 1, 300, "Q'1", "5' 钢管", 150);
    // F: its own rows sum to 0, the description's rows do not (bills only).
    c.detail("FBFX_LMMDetail", a, 2, 1, 400, "F", "扣件", 0);
    // F's own bill rows sum to 0, so the sum over its description 扣件 is taken instead: 0 + 80 =
    // 80, and 80 / 1.25 = 64. F2 is listed beside it with the same figures from its own row.
    c.detail("FBFX_LMMDetail", b, 2, 1, 401, "F2", "扣件", 80);
    // In the measures the description's rows sum to 0 as well, so F appears there with 0 and 0
    // rather than being left out.
    c.detail("CSXM_LMMDetail", a, 2, 1, 400, "F", "扣件", 0);
    // Large sums stay double.
    c.detail("FBFX_LMMDetail", a, 2, 1, 500, "L", "大额", 1234567.89);
    // Deductible or unknown materials and labour are not listed.
    c.detail("FBFX_LMMDetail", a, 2, 1, 101, "M1", "钢筋", 2500);
    // No rate table knows item 999 or its description, so the material counts as deductible and is
    // not listed.
    c.detail("FBFX_LMMDetail", a, 2, 1, 999, "U", "未知", 10);
    c.detail("FBFX_LMMDetail", a, 1, 1, 100, "R1", "人工", 1000);
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 101}, {"Code", "M1"}, {"Rate", 0.25}, {"IsDeductible", true}});
    // The code "-" matches none of the materials, so these three are found by DBItemID alone.
    for (int item : {102, 400, 401})
        c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", item}, {"Code", "-"}, {"Rate", 0.25}, {"IsDeductible", false}});
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 200}, {"Code", "Z0"}, {"Rate", 0.0}, {"IsDeductible", false}});
    c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", 500}, {"Code", "L"}, {"Rate", 0.5}, {"IsDeductible", false}});
    // Item 300 has no CostRateDeductible entry and its code has none either, so the description is
    // what leads to this rate: 150 / 1.5 = 100.
    c.add("CostRateSupplement", {{"DBID", 1}, {"Description", "5' 钢管"}, {"Rate", 0.5}, {"IsDeductible", false}});

    YGZKCEDeductibleReader reader;
    // Unlike the pricing readers, this one is given no unit and no business model; it works
    // through the project's units itself, which is why the rows of a and b can be summed.
    reader.setProject(c.project());
    reader.read();

    QStringList rows;
    const KTBTable table = c.model.findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord r = table.records(i);
        // CLLY tells the passes apart: 0 for bills, 1 for measures. Twelve significant digits are
        // requested because the default of six would print 1234567.89 as 1.23457e+06 and hide a
        // loss to single precision.
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(r.asString(QStringLiteral("Code")), r.asString(QStringLiteral("CLLY")))
                    .arg(r.asInteger(QStringLiteral("DBItemID")))
                    .arg(r.asFloat(QStringLiteral("Amount_Sales")), 0, 'g', 12)
                    .arg(r.asFloat(QStringLiteral("Amount_Added")), 0, 'g', 12);
    }
    // Sorting makes the check independent of the order in which the reader writes its rows.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"F 0 400 80 64", "F 1 400 0 0", "F2 0 401 80 64", "L 0 500 1234567.89 823045.26",
                                 "M2 0 102 1250 1000", "M2 1 102 500 400", "Q'1 0 300 150 100", "Z0 0 200 300 300"}))
        << rows.join(QStringLiteral("; ")).toStdString();
}

// The unit's detail rows read once answer the readers' statements: the same sums to the bit and
// the same rows in the same order, with the units' rows interleaved, cost types and amounts
// without a value, a row of no unit and sums whose order of addition shows.
TEST_F(TaxReformPricingReaders, UnitDetailsAnswerTheDetailStatements)
{
    Conversion c("北京");
    const int a = c.node({{"DBID", 1}});
    const int b = c.node({{"DBID", 1}});
    for (int i = 0; i < 12; ++i) {
        // Rows 2, 5, 8 and 11 go to unit b and the others to a, so neither unit's rows lie
        // together in the table.
        const int bid = i % 3 == 2 ? b : a;
        // Doubles near 1e16 are 2 apart, so adding 0.5 to 1e16 changes nothing, while small
        // amounts added first do build up. The sums are equal to the bit only if both sides add in
        // the same order.
        c.detail("FBFX_LMMDetail", bid, 1 + i % 5, 1, 100 + i, "C", "资源", i % 2 ? 1e16 : 0.1 * (i + 1));
    }
    // A row without a cost type, then one without an amount, then one without a unit. The cached
    // rows have to treat these nulls just as the statements do.
    c.add("FBFX_LMMDetail", {{"BidNodeID", a}, {"DBID", 1}, {"DBItemID", 200}, {"MarketAmount", 7.5}});
    c.add("FBFX_LMMDetail", {{"BidNodeID", a}, {"CostTypeID", 2}, {"DBID", 2}, {"DBItemID", 201}, {"Code", "N"}});
    c.add("FBFX_LMMDetail", {{"CostTypeID", 2}, {"DBID", 1}, {"DBItemID", 202}, {"MarketAmount", 9.25}});
    c.detail("FBFX_LMMDetail", a, 3, 1, 203, "M", "机械", -0.0);
    c.detail("CSXM_LMMDetail", b, 2, 1, 300, "S", "措施", 4.5);

    // Turns selected rows into text through the same detailOf conversion for each record. A null
    // table gives an empty list, because the loop condition tests for it before asking for the
    // count.
    const auto rowsText = [](const KTBTable &rows) {
        QStringList out;
        for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i) {
            const ygzkce::DetailRow d = ygzkce::detailOf(rows.records(i));
            out << QStringLiteral("%1/%2/%3/%4/%5/%6")
                       .arg(d.dbid).arg(d.dbItemID).arg(d.code, d.description).arg(d.costTypeID)
                       .arg(d.marketAmount, 0, 'g', 17);
        }
        return out;
    };
    for (const char *table : {"FBFX_LMMDetail", "CSXM_LMMDetail"})
        for (const int bid : {a, b}) {
            // The rows are reached through a pointer obtained from details, so details stays in
            // scope as long as they are used. Unit a has no measure rows, and even then the
            // pointer must not be null.
            ygzkce::UnitDetails details;
            const QVector<ygzkce::UnitDetail> *rows = details.rows(c.model, QString::fromLatin1(table), bid);
            ASSERT_NE(rows, nullptr) << table;
            for (const char *types : {"1", "2,4,5", "3", "1,2,3,4,5", "2,3,4,5"}) {
                const QString label = QStringLiteral("%1 unit %2 types %3").arg(QLatin1String(table)).arg(bid).arg(QLatin1String(types));
                const KTBTable sum = c.model.executeSQL(
                    ygzkce::costTypeStatement(QStringLiteral("select %1.MarketAmount[(CostTypeID in [{types}]) and "
                                                             "(BidNodeID=%2)].sum as sumAmount FROM %1 top 1")
                                                  .arg(QLatin1String(table), QString::number(bid)),
                                              QLatin1String(types), {}),
                    false);
                // A statement that returns no record counts as the sum 0, which is what
                // marketAmountSum has to answer for a unit without matching rows.
                const double expected = sum.recordCount() > 0 ? sum.records(0).asFloat(QStringLiteral("sumAmount")) : 0;
                const double got = ygzkce::marketAmountSum(*rows, QLatin1String(types));
                // 0.0 == -0.0 is true, so the sign is compared separately; EXPECT_EQ on the values
                // alone would not notice a zero of the other sign.
                EXPECT_EQ(std::signbit(got), std::signbit(expected)) << label.toStdString();
                EXPECT_EQ(got, expected) << label.toStdString();

                const KTBTable selected = c.model.executeSQL(
                    ygzkce::costTypeStatement(QStringLiteral("select * FROM %1 where (CostTypeId in [{types}]) and (BidNodeID=%2);")
                                                  .arg(QLatin1String(table), QString::number(bid)),
                                              QLatin1String(types), {}),
                    false);
                // Filters the cached rows by cost type and writes them in the same text form as
                // rowsText. Seventeen significant digits identify a double, so equal text means
                // equal amounts, and the unsorted lists must also agree in order.
                QStringList cached;
                const QVector<int> list = ygzkce::costTypeList(QLatin1String(types));
                for (const ygzkce::UnitDetail &d : *rows)
                    if (ygzkce::hasCostType(d, list))
                        cached << QStringLiteral("%1/%2/%3/%4/%5/%6")
                                      .arg(d.row.dbid).arg(d.row.dbItemID).arg(d.row.code, d.row.description)
                                      .arg(d.row.costTypeID).arg(d.row.marketAmount, 0, 'g', 17);
                EXPECT_EQ(cached, rowsText(selected)) << label.toStdString();
            }
        }
}

using SinglePrecisionByItsDigits = TaxReformPricingReaders;

// The non-deductible table of one unit's materials at 3 %, 9 % and 13 % on amounts up to 10^7,
// over a floor area of 0.0269 m2: each material's tax-excluded amount A / (1 + r) and its input
// tax A - A / (1 + r), in cents by hand from the exact fractions, on the 不可抵扣 tab; and the
// composition tab's 进项税（不可抵扣）, the business-tax materials less their VAT share, the same
// figure as that tab's total. The rate is read in single precision: 0.03f is 0.0299999993, which
// put 84,500 at 82,038.84 and 2,461.16 (by hand 82,038.83 and 2,461.17).
TEST_F(SinglePrecisionByItsDigits, TheNonDeductibleTableAtThreeNineAndThirteenPerCentIsTheCentsByHand)
{
    Conversion c("北京");
    const int bid = c.node({{"NormTradeID", 1}, {"DBID", 1}, {"JFJS", 1}, {"GLFRatePercent", 0.2}});
    // Changes the ProjectInfo row that the constructor added, and does so before the tab is
    // loaded, since its last column divides by the floor area.
    c.model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo")).records(0).setAsFloat(QStringLiteral("FloorArea"), 0.0269);
    // The amounts are kept as text so that the stored double and the exact fraction start from the
    // same decimal figure. They run from one cent to ten million.
    const char *const amounts[] = {"84500", "10000000", "9999999.99", "1234567.89", "0.01", "2447.04", "33.33", "5000000.05",
                                   "7777777.77", "123.45"};
    const int rates[] = {3, 9, 13};
    struct Material {
        QString code, amount;
        int rate;
    };
    std::vector<Material> materials;
    int item = 1000;
    for (const int rate : rates)
        for (const char *amount : amounts) {
            // item is increased here once, and the entries below use the new value, so code, item
            // id and description share a number: C1001, 1001 and 材料1001.
            const Material m{QStringLiteral("C%1").arg(++item), QString::fromLatin1(amount), rate};
            c.add("FBFX_LMMDetail", {{"BidNodeID", bid}, {"CostTypeID", 2}, {"DBID", 1}, {"DBItemID", item}, {"Code", m.code},
                                     {"Description", QStringLiteral("材料%1").arg(item)}, {"MarketAmount", m.amount.toDouble()}});
            // The rate is padded to two digits before it is parsed: 3 becomes "0.03" and 13
            // becomes "0.13". Without the padding, 3 would give "0.3" at best, ten times the rate.
            c.add("CostRateDeductible", {{"DBID", 1}, {"DBItemID", item}, {"Code", m.code},
                                         {"Rate", QStringLiteral("0.%1").arg(rate, 2, 10, QLatin1Char('0')).toDouble()},
                                         {"IsDeductible", false}});
            materials.push_back(m);
        }
    YGZKCEDeductibleReader reader;
    reader.setProject(c.project());
    reader.read();
    const KTBModel business = unitModel("bjA");
    runReader<YGZKCEYYSReader>(c, business, bid);
    runReader<YGZ::YGZKCEZZSReader>(c, business, bid);

    TabBKDKDataSource tab;
    tab.setProject(c.project());
    tab.load(c.model);
    // The tab shows one row for each of the 30 materials and a total row at the end. The size is
    // asserted first, because the code below reads cells by row index.
    ASSERT_EQ(tab.count(), int(materials.size()) + 1);
    const kbyhand::Fraction area = kbyhand::Fraction::of(QStringLiteral("0.0269"));
    kbyhand::Fraction total;
    int wrong = 0;
    for (int row = 0; row < int(materials.size()); ++row) {
        const QString code = tab.cellText(row, 0);
        // The row is matched by the name in column 0 and not by its position, so the tab may list
        // the materials in any order. The digits after the C of the code rebuild the description.
        const auto m = std::find_if(materials.begin(), materials.end(), [&](const Material &x) {
            return QStringLiteral("材料%1").arg(x.code.mid(1)) == code;
        });
        ASSERT_NE(m, materials.end()) << code.toStdString();
        const kbyhand::Fraction sales = kbyhand::Fraction::of(m->amount);
        const kbyhand::Fraction added = sales / (kbyhand::Fraction(1) + kbyhand::Fraction(m->rate, 100));
        const kbyhand::Fraction tax = sales - added;
        // Adds the exact fractions, so the total is rounded once at the end. Summing the rounded
        // cents of 30 rows could differ from it.
        total = total + tax;
        // The last figure divides the unrounded tax by the area. For 0.01 at 3 % the tax is
        // 0.000291, shown as 0.00, yet per square metre it is 0.000291 / 0.0269 = 0.0108, shown as
        // 0.01.
        const QStringList byHand{kbyhand::rounded(sales, 2), kbyhand::rounded(added, 2), kbyhand::rounded(tax, 2),
                                 kbyhand::rounded(tax / area, 2)};
        const QStringList shown{tab.cellText(row, 1), tab.cellText(row, 2), tab.cellText(row, 3), tab.cellText(row, 4)};
        // The && raises the counter only for a row that differs. All such rows are counted, but
        // just the first ten are printed, and the check after the loop reports the full number.
        if (shown != byHand && ++wrong <= 10)
            ADD_FAILURE() << m->amount.toStdString() << " at " << m->rate << " %: " << shown.join(' ').toStdString()
                          << ", by hand " << byHand.join(' ').toStdString();
    }
    EXPECT_EQ(wrong, 0) << " of " << materials.size();
    // Rows are counted from 0, so the number of materials is also the index of the total row
    // behind them.
    const int last = int(materials.size());
    EXPECT_EQ(tab.cellText(last, 3), kbyhand::rounded(total, 2));
    EXPECT_EQ(tab.cellText(last, 4), kbyhand::rounded(total / area, 2));
    // The composition tab's row: what the materials cost with their tax less what they cost without.
    const double sales = c.row("SalesTax", bid).asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"));
    // Both readers ran on the same unit and stored the same materials, SalesTax with the tax
    // included and AddedTax without it, so the difference is the input tax that cannot be
    // deducted.
    const double added = c.row("AddedTax", bid).asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"));
    EXPECT_EQ(figureText(figureDifference(sales, added), 2), kbyhand::rounded(total, 2));
    // Uses the unrounded difference for the division, as the fraction on the other side does; the
    // displayed cents would bring their rounding error along, enlarged about 37 times by the small
    // area.
    EXPECT_EQ(figureText(figureDifference(sales, added) / 0.0269, 2), kbyhand::rounded(total / area, 2));
}

} // namespace ygzkcereaders_test

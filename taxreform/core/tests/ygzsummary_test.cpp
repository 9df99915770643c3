// The fee summaries on a conversion model of the kit's template: the readers' case table (order,
// cycles, ratios, replacement rule, macro values), the sides kept apart, and the template forms of
// Beijing and Chongqing with their file choice, starting amounts and write-back.
#include "core/ygzproject.h"
#include "core/ygzsummary.h"
#include "ktaxreformfixtures.h"
#include "text/kgbkcodec.h"
#include "ygzprojecttestsupport.h"
#include <QFile>
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

namespace ygzsummary_test {

using ktaxreform::ApplicationFolder;

const char *const kSummaryFields = R"([{"name": "SummaryID", "kind": "key"}, {"name": "CostCode", "type": "string", "unicode": true},
   {"name": "SequenceNo", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "CostRatio", "type": "double"},
   {"name": "Remark", "type": "string", "unicode": true}])";
const char *const kSummaryColumns = R"(["SummaryID", "CostCode", "SequenceNo", "Description", "BaseAmount", "CostRatio", "Remark"])";

// A business-tax fee file as the provinces write them: the direct cost of labour, material and
// machines, the tax on it at the ratio, and the total of both.
QString ratioLines(double taxRatio)
{
    return QStringLiteral(R"([1, "RGF", "x", "人工费", "", null, ""], [2, "CLF", "y", "材料费", "", null, ""],
                             [3, "JXF", "m", "机械费", "", null, ""], [4, "ZJF", "z", "直接费", "RGF+CLF+JXF", null, ""],
                             [5, "SJ", "a", "税金", "ZJF", %1, ""], [6, "HJ", "b", "合计", "ZJF+SJ", null, ""])")
        .arg(taxRatio);
}

// The Beijing folder (regional rules, two templates), the Chongqing templates and three pricing
// models for the VAT template's name.
QString folderDescription()
{
    const QString fee = QStringLiteral(R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": %1,
      "columns": %2, "rows": [%3]}]}]})");
    const QString fields = QString::fromLatin1(kSummaryFields), columns = QString::fromLatin1(kSummaryColumns);
    const QString pricing = QStringLiteral(R"({"databases": [{"name": "BusinessDB", "tables": [
      {"name": "Summary", "fields": [{"name": "SummaryID", "kind": "key"}, {"name": "GrossRateTypeID", "type": "integer"},
        {"name": "Amount", "type": "double"}], "columns": ["GrossRateTypeID", "Amount"], "rows": [%1]},
      {"name": "CSXM:MeasureItem", "fields": [{"name": "MeasureItemID", "kind": "key"}, {"name": "Code", "type": "string"},
        {"name": "Description", "type": "string", "unicode": true}, {"name": "Amount", "type": "double"},
        {"name": "CompanyOverheadAmount", "type": "double"}],
       "columns": ["Code", "Description", "Amount", "CompanyOverheadAmount"], "rows": [%2]}]}]})");
    return QStringLiteral(R"({"models": {
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "ScriptReplace", "fields": [{"name": "ScriptReplaceID", "kind": "key"}, {"name": "CostCode", "type": "string"},
    {"name": "FYFileName", "type": "string"}, {"name": "Value_Old", "type": "double"}, {"name": "ValueScript", "type": "text"}],
   "columns": ["CostCode", "FYFileName", "ValueScript"],
   "rows": [["R", "yys.FY", "select V from Rep where V > 1e9"], ["S", "yys.FY", "select V from Rep"],
            ["T", "other.FY", "select V from Rep"], ["W", "yys.FY", "select Nothing from Nowhere"]]},
  {"name": "Rep", "fields": [{"name": "RepID", "kind": "key"}, {"name": "V", "type": "double"}], "columns": ["V"], "rows": [[1234567.891]]}]}]},
 "yys": %1, "zzs": %2, "cqyys": %3, "cqzzs": %4,
 "equal": %5, "different": %6, "nogross": %7, "bjratio": %8, "cqratio": %9},
 "outputs": [{"path": "Beijing/RegionalSpecial.KTB", "model": "rs"}, {"path": "Beijing/yys_1.FY", "model": "yys"},
             {"path": "Beijing/zzs_1_aqwm_=0.FY", "model": "zzs"}, {"path": "Chongqing/yys_T1.FY", "model": "cqyys"},
             {"path": "Chongqing/zzs_T1.FY", "model": "cqzzs"}, {"path": "pricing/equal.KTB", "model": "equal"},
             {"path": "pricing/different.KTB", "model": "different"}, {"path": "pricing/nogross.KTB", "model": "nogross"},
             {"path": "Beijing/yys_3.FY", "model": "bjratio"}, {"path": "Chongqing/yys_T3.FY", "model": "cqratio"}]})")
        .arg(fee.arg(fields, columns,
                     QStringLiteral(R"([1, "X", "x", "人工", "", null, "r1"], [2, "Y", "y", "材料", null, null, ""],
                                       [3, "A", "a", "直接费", "X+Y", 5, ""], [4, "B", "b", "合计", "A", null, ""],
                                       [5, "C", "nodict", "无", "B+1", null, ""])")),
             fee.arg(fields, columns,
                     QStringLiteral(R"([1, "Z1", "q", "增值税", "Q", 50, "x"], [2, "Z2", null, "其他", " Z1+1 ", null, ""])")),
             fee.arg(fields, columns,
                     QStringLiteral(R"([1, "cs3", "s3", "安全文明", "", null, "041"], [2, "cs4", "s4", "其他", "", null, "999"],
                                       [3, "H", "h", "合计", "cs3+1", null, ""])")),
             fee.arg(fields, columns, QStringLiteral(R"([1, "V1", "v", "增值税", "1", null, ""])")),
             pricing.arg(QStringLiteral("[1200, 100], [1204, 100]"),
                         QStringLiteral(R"(["0401", "安全文明施工费", 77, 500], ["041001", "其他", 55, 0], ["041002", "其他", 66, 0])")),
             pricing.arg(QStringLiteral("[1200, 100], [1204, 90]"), QStringLiteral(R"(["01", "其他", 1, 500])")),
             pricing.arg(QString(), QStringLiteral(R"(["01", "安全文明施工费", 1, 500])")))
        .arg(fee.arg(fields, columns, ratioLines(3.41)), fee.arg(fields, columns, ratioLines(3.48)));
}

// A conversion project of 北京 on the folder, with one unit project and its business-tax and VAT
// records.
class Conversion {
public:
    Conversion()
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(folderDescription())) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        model = m_project.ygzModel();
        add("ProjectInfo", {{"Province", QStringLiteral("北京")}});
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Beijing")));
        bid = add("BidNode", {{"NodeType", 2}, {"JFJS", 1}, {"YysFYFileName", "yys.FY"}}).asInteger(QStringLiteral("BidNodeID"));
        add("SalesTax", {{"BidNodeID", bid}, {"LaborAmount_Fbfx", 120.0}, {"MaterialAmount_Fbfx", 80.0}});
        add("AddedTax", {{"BidNodeID", bid}, {"LaborAmount_Fbfx", 80.0}});
        for (const auto &entry : std::initializer_list<std::array<const char *, 3>>{
                 {"x", "SalesTax", "LaborAmount_Fbfx"}, {"y", "SalesTax", "MaterialAmount_Fbfx"}, {"a", "SalesTax", "Tax"},
                 {"b", "SalesTax", "Amount"}, {"q", "AddedTax", "LaborAmount_Fbfx"}, {"q", "AddedTax", "Tax"},
                 {"lost", "NoSuchTable", "Amount"}})
            add("CostTypeDict", {{"CostCode", entry[0]}, {"TableName", entry[1]}, {"FieldName", entry[2]}});
    }
    ~Conversion()
    {
        model = KTBModel();
        m_project.clear();
    }
    YGZProject *project() { return &m_project; }
    QString path(const QString &relative) const { return m_app.path() + QLatin1Char('/') + relative; }

    KTBRecord add(const char *table, const QVariantMap &values)
    {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        KTBRecord record = t.newRecord();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        t.append(record);
        return record;
    }
    KTBTable table(const char *name) const { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }
    KTBRecord node() const { return table("BidNode").locate(QStringLiteral("BidNodeID"), bid); }
    KTBRecord unitRecord(const char *name) const { return table(name).locate(QStringLiteral("BidNodeID"), bid); }
    // "code=Amount" of the unit's lines of one side, in table order.
    QStringList amounts(int rateType) const
    {
        QStringList out;
        const KTBTable t = table("Summary");
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            if (r.asInteger(QStringLiteral("BidNodeID")) == bid && r.asInteger(QStringLiteral("RateType")) == rateType)
                out << r.asString(QStringLiteral("CostCode")) + QLatin1Char('=') + QString::number(r.asFloat(QStringLiteral("Amount")), 'g', 12);
        }
        return out;
    }
    KTBModel pricing(const char *name) const
    {
        KTBModel m;
        EXPECT_TRUE(loadModelFile(m, path(QStringLiteral("pricing/%1.KTB").arg(QString::fromLatin1(name))), false));
        return m;
    }

    KTBModel model;
    int bid = -1;

private:
    ApplicationFolder m_app;
    YGZProject m_project;
};

struct Line {
    const char *code; // null: no code
    const char *base;
    double ratio; // NaN: null
    double amount;
};

void addLines(Conversion &c, const std::vector<Line> &lines, int rateType)
{
    for (const Line &l : lines) {
        KTBRecord r = c.add("Summary", {{"BidNodeID", c.bid}, {"RateType", rateType}, {"Amount", l.amount},
                                        {"BaseAmount", QString::fromUtf8(l.base)}});
        if (l.code)
            r.setAsString(QStringLiteral("CostCode"), QString::fromUtf8(l.code));
        if (!std::isnan(l.ratio))
            r.setAsFloat(QStringLiteral("CostRatio"), l.ratio);
    }
}

TEST_F(TaxReformFeeLines, ReaderRecomputesTheLinesInDependencyOrder)
{
    const double null = NAN;
    const struct {
        const char *label;
        std::vector<Line> lines;
        const char *macros; // group Summary of the macro file; null: no file
        QStringList expected;
    } cases[] = {
        {"a line naming a later line sees its new value",
         {{"A", "B*2", null, 0}, {"B", "C+1", null, 0}, {"C", "", null, 10}}, nullptr, {"A=22", "B=11", "C=10"}},
        {"a line naming itself and its dependants keep their amounts",
         {{"A", "A+1", null, 5}, {"B", "a*2", null, 7}, {"C", "1+1", null, 0}}, nullptr, {"A=5", "B=7", "C=2"}},
        {"one line named in two cases is never placed", {{"A", "b+B", null, 4}, {"B", "1", null, 3}}, nullptr, {"A=4", "B=1"}},
        {"ratio 3.41 and a null ratio", {{"A", "100", 3.41, 0}, {"B", "100", null, 0}}, nullptr, {"A=3.41", "B=100"}},
        {"replacement rules: no rows, rows at full precision, other fee file, failing statement",
         {{"R", "2+3", null, 0}, {"S", "1", null, 0}, {"U", "S", null, 0}, {"T", "7", null, 0}, {"W", "8", null, 0}}, nullptr,
         {"R=5", "S=1234567.891", "U=1234567.891", "T=7", "W=8"}},
        {"a macro key beats the sum of the lines", {{"TOTAL", "", null, 7}, {"X", "TOTAL", null, 0}}, "TOTAL=500",
         {"TOTAL=7", "X=500"}},
        {"a name neither key nor code is 0", {{"X", "NOPE+1", null, 9}}, "OTHER=3", {"X=1"}},
        {"a line without a code binds its names and stays", {{nullptr, "Q+1", null, 3}, {"Y", "Q*2", null, 5}}, "Q=4",
         {"=3", "Y=8"}},
        {"two lines of one code add up", {{"K", "", null, 2}, {"K", "", null, 3}, {"X", "K", null, 0}}, nullptr,
         {"K=2", "K=3", "X=5"}},
        {"macro values keep full precision", {{"X", "BIG", null, 0}, {"Y", "费率", null, 0}}, "BIG=16777217\r\n费率=1234567.891",
         {"X=16777217", "Y=1234567.891"}},
        {"bad bases and codes leave the amount",
         {{"X", "A;B", null, 4}, {"1X", "2", null, 5}, {"Y", "Q(1)", null, 6}, {"Z", "1/0", null, 8}, {"V", "V2 = 3", null, 9},
          {"for", "1", null, 10}},
         nullptr, {"X=4", "1X=5", "Y=6", "Z=8", "V=9", "for=10"}},
    };
    for (const auto &k : cases) {
        Conversion c;
        addLines(c, k.lines, 0);
        const QString macros = c.path(QStringLiteral("macros.txt"));
        if (k.macros) {
            QFile f(macros);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kgbk::encode(QStringLiteral("[Summary]\r\n") + QString::fromUtf8(k.macros) + QStringLiteral("\r\n")));
        }
        YGZ::YGZSummaryYYSReader reader;
        reader.setFeeFile(macros);
        reader.setProject(c.project());
        reader.setBidNodeID(c.bid);
        reader.calculate();
        EXPECT_EQ(c.amounts(0), k.expected) << k.label;
        EXPECT_EQ(c.amounts(0).size(), int(k.lines.size())) << k.label;
    }
    // The rule's statement sees the value it replaces.
    Conversion c;
    addLines(c, {{"R", "2+3", NAN, 0}}, 0);
    YGZ::YGZSummaryYYSReader reader;
    reader.setProject(c.project());
    reader.setBidNodeID(c.bid);
    reader.calculate();
    const KTBTable rules = c.project()->regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("ScriptReplace"));
    EXPECT_EQ(rules.records(0).asFloat(QStringLiteral("Value_Old")), 5);
    EXPECT_TRUE(rules.records(2).isNull(QStringLiteral("Value_Old")));
}

// Each reader works on its own side only; a VAT line's replacement rule is looked up by the VAT fee
// file.
TEST_F(TaxReformFeeLines, ReadersKeepTheSidesApart)
{
    Conversion c;
    c.node().setAsString(QStringLiteral("ZzsFYFileName"), QStringLiteral("yys.FY"));
    addLines(c, {{"A", "1", NAN, 9}, {"S", "2", NAN, 0}}, 0);
    addLines(c, {{"A", "A0+1", NAN, 4}, {"S", "3", NAN, 0}}, 1);
    YGZ::YGZSummaryZZSReader vat;
    vat.setProject(c.project());
    vat.setBidNodeID(c.bid);
    vat.calculate();
    EXPECT_EQ(c.amounts(0), (QStringList{"A=9", "S=0"}));
    EXPECT_EQ(c.amounts(1), (QStringList{"A=1", "S=1234567.891"}));
    YGZ::YGZSummaryYYSReader yys;
    yys.setProject(c.project());
    yys.setBidNodeID(c.bid);
    yys.calculate();
    EXPECT_EQ(c.amounts(0), (QStringList{"A=1", "S=1234567.891"}));
    EXPECT_EQ(c.amounts(1), (QStringList{"A=1", "S=1234567.891"}));
}

// Beijing business tax: lines from yys_<JFJS>.FY start from their CostTypeDict fields; a ratio
// scales only the stored amount; the amounts go back into the fields; a second run appends again.
TEST_F(TaxReformFeeLines, BusinessTaxTemplateStartsFromTheFieldsAndWritesBack)
{
    Conversion c;
    {
        // Without a project or a bid node nothing happens.
        YGZ::YGZSummaryYYS unlinked;
        unlinked.setBidNodeID(c.bid);
        unlinked.loadTemplate();
        YGZ::YGZSummaryYYS noNode;
        noNode.setProject(c.project());
        noNode.loadTemplate();
        EXPECT_EQ(c.table("Summary").recordCount(), 0);
    }
    YGZ::YGZSummaryYYS yys;
    yys.setProject(c.project());
    yys.setBidNodeID(c.bid);
    yys.loadTemplate();
    EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.path(QStringLiteral("Beijing/yys_1.FY")));
    // X 120 and Y 80 from the fields; A = 5 % of (120 + 80) = 10, and B reads A after its ratio:
    // B = 10, C = B + 1 = 11 (C has no field).
    EXPECT_EQ(c.amounts(0), (QStringList{"X=120", "Y=80", "A=10", "B=10", "C=11"}));
    const KTBTable summary = c.table("Summary");
    EXPECT_EQ(summary.records(2).asFloat(QStringLiteral("CostRatio")), 5);
    EXPECT_TRUE(summary.records(3).isNull(QStringLiteral("CostRatio")));
    EXPECT_EQ(summary.records(0).asString(QStringLiteral("Remark")), QStringLiteral("r1"));
    EXPECT_EQ(summary.records(0).asInteger(QStringLiteral("SummaryID_YF")), 1);
    EXPECT_EQ(summary.records(1).asString(QStringLiteral("BaseAmount")), QString());
    const KTBRecord sales = c.unitRecord("SalesTax");
    EXPECT_EQ(sales.asFloat(QStringLiteral("Tax")), 10);
    EXPECT_EQ(sales.asFloat(QStringLiteral("Amount")), 10);
    EXPECT_EQ(sales.asFloat(QStringLiteral("LaborAmount_Fbfx")), 120);

    YGZ::YGZSummaryYYS again;
    again.setProject(c.project());
    again.setBidNodeID(c.bid);
    again.importTemplate();
    EXPECT_EQ(summary.recordCount(), 10);

    // Another JFJS names another file, which does not exist: nothing is imported.
    c.node().setAsInteger(QStringLiteral("JFJS"), 2);
    EXPECT_EQ(again.templateFile(), c.path(QStringLiteral("Beijing/yys_2.FY")));
    again.importTemplate();
    EXPECT_EQ(summary.recordCount(), 10);
}

// Beijing VAT: the template's name from the pricing file, lines with ratio 100 for a null ratio,
// outside names bound to the first line that uses them, and every CostTypeDict entry of a code
// written back.
TEST_F(TaxReformFeeLines, VatTemplateNameAndAmounts)
{
    Conversion c;
    const struct {
        const char *pricing; // null: no pricing model
        const char *file;
    } names[] = {{"equal", "zzs_1_aqwm.FY"}, {"different", "zzs_1_qtcs_=0.FY"}, {"nogross", "zzs_1_aqwm.FY"},
                 {nullptr, "zzs_1_aqwm_=0.FY"}};
    for (const auto &k : names) {
        YGZ::YGZSummaryZZS zzs;
        zzs.setProject(c.project());
        zzs.setBidNodeID(c.bid);
        zzs.setBusinessModel(k.pricing ? c.pricing(k.pricing) : KTBModel());
        EXPECT_EQ(zzs.templateFile(), c.path(QStringLiteral("Beijing/") + QString::fromLatin1(k.file)))
            << (k.pricing ? k.pricing : "none");
    }
    YGZ::YGZSummaryZZS zzs;
    zzs.setProject(c.project());
    zzs.setBidNodeID(c.bid);
    zzs.loadTemplate();
    EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_ZZS")), c.path(QStringLiteral("Beijing/zzs_1_aqwm_=0.FY")));
    // Z1 starts at 80 and binds Q to 80: 80 * 50 %; Z2 (no SequenceNo, so 0) reads Z1.
    EXPECT_EQ(c.amounts(1), (QStringList{"Z1=40", "Z2=41"}));
    const KTBTable summary = c.table("Summary");
    EXPECT_EQ(summary.records(1).asFloat(QStringLiteral("CostRatio")), 100);
    EXPECT_EQ(summary.records(1).asString(QStringLiteral("SequenceNo")), QString());
    EXPECT_TRUE(summary.records(0).isNull(QStringLiteral("Remark")) || summary.records(0).asString(QStringLiteral("Remark")).isEmpty());
    const KTBRecord added = c.unitRecord("AddedTax");
    EXPECT_EQ(added.asFloat(QStringLiteral("LaborAmount_Fbfx")), 40);
    EXPECT_EQ(added.asFloat(QStringLiteral("Tax")), 40);
}

// Chongqing: the templates lie in the application's "Chongqing" folder, chosen by province and
// trade; cs1..cs9 take the first measure item matching their remark; a bid node without a trade
// has no template and imports nothing.
TEST_F(TaxReformFeeLines, ChongqingTemplatesAndMeasureLines)
{
    Conversion c;
    c.table("ProjectInfo").records(0).setAsString(QStringLiteral("Province"), QStringLiteral("重庆"));
    c.add("TradeSummaryTemplate", {{"Province", QStringLiteral("重庆")}, {"TradeID", 7}, {"TemplateType", "T1"}});
    c.add("TradeSummaryTemplate", {{"Province", QStringLiteral("O'Brien")}, {"TradeID", 7}, {"TemplateType", "T2"}});
    {
        // No trade summary: no template, nothing imported, no exception.
        YGZ::YGZSummaryYYSCQ yys;
        yys.setProject(c.project());
        yys.setBidNodeID(c.bid);
        EXPECT_EQ(yys.templateFile(), QString());
        yys.loadTemplate();
        YGZ::YGZSummaryZZS_QC zzs;
        zzs.setProject(c.project());
        zzs.setBidNodeID(c.bid);
        zzs.loadTemplate();
        EXPECT_EQ(c.table("Summary").recordCount(), 0);
    }
    c.node().setAsInteger(QStringLiteral("TradeSummaryID"), 7);
    addLines(c, {{"cs1", "", NAN, 3}}, 1);
    c.table("Summary").records(0).setAsString(QStringLiteral("Remark"), QStringLiteral("0401"));
    YGZ::YGZSummaryYYSCQ yys;
    yys.setProject(c.project());
    yys.setBidNodeID(c.bid);
    yys.setBusinessModel(c.pricing("equal"));
    EXPECT_EQ(yys.templateFile(), c.path(QStringLiteral("Chongqing/yys_T1.FY")));
    yys.loadTemplate();
    // cs3 (041) takes 041001, not 0401; cs4 finds nothing; H saw cs3 before it was set.
    EXPECT_EQ(c.amounts(0), (QStringList{"cs3=55", "cs4=0", "H=1"}));
    EXPECT_EQ(c.amounts(1), (QStringList{"cs1=77"}));
    YGZ::YGZSummaryZZS_QC zzs;
    zzs.setProject(c.project());
    zzs.setBidNodeID(c.bid);
    EXPECT_EQ(zzs.templateFile(), c.path(QStringLiteral("Chongqing/zzs_T1.FY")));
    zzs.loadTemplate();
    EXPECT_EQ(c.amounts(1), (QStringList{"cs1=77", "V1=1"}));
    EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_ZZS")), c.path(QStringLiteral("Chongqing/zzs_T1.FY")));
}

// A line with a ratio hands its amount after the ratio to the lines that name it, in both
// template forms: HJ = ZJF + SJ adds the tax once, not the direct cost twice (which gave 40,000
// for the Beijing unit and 33,040 for the Chongqing one).
class TaxReformBusinessTaxRatios : public TaxReformFeeLines {};

TEST_F(TaxReformBusinessTaxRatios, TaxLineAddsItsAmountAfterTheRatio)
{
    const struct {
        const char *province;
        double rgf, clf, jxf;
        double tax, total; // worked out by hand
    } cases[] = {
        // ZJF = 9000 + 8000 + 3000 = 20000; SJ = 20000 x 3.41 / 100 = 682; HJ = 20000 + 682.
        {"北京", 9000, 8000, 3000, 682, 20682},
        // ZJF = 10000 + 5000 + 1520 = 16520; SJ = 16520 x 3.48 / 100 = 574.896; HJ = 17094.896.
        {"重庆", 10000, 5000, 1520, 574.896, 17094.896},
    };
    for (const auto &k : cases) {
        Conversion c;
        const bool chongqing = QString::fromUtf8(k.province) == QStringLiteral("重庆");
        c.table("ProjectInfo").records(0).setAsString(QStringLiteral("Province"), QString::fromUtf8(k.province));
        c.node().setAsInteger(QStringLiteral("JFJS"), 3);
        c.node().setAsInteger(QStringLiteral("TradeSummaryID"), 9);
        c.add("TradeSummaryTemplate", {{"Province", QStringLiteral("重庆")}, {"TradeID", 9}, {"TemplateType", "T3"}});
        c.add("CostTypeDict", {{"CostCode", "m"}, {"TableName", "SalesTax"}, {"FieldName", "MachineAmount_Fbfx"}});
        const KTBRecord sales = c.unitRecord("SalesTax");
        sales.setAsFloat(QStringLiteral("LaborAmount_Fbfx"), k.rgf);
        sales.setAsFloat(QStringLiteral("MaterialAmount_Fbfx"), k.clf);
        sales.setAsFloat(QStringLiteral("MachineAmount_Fbfx"), k.jxf);
        std::unique_ptr<YGZ::YGZSummaryYYS> yys(chongqing ? new YGZ::YGZSummaryYYSCQ : new YGZ::YGZSummaryYYS);
        yys->setProject(c.project());
        yys->setBidNodeID(c.bid);
        yys->loadTemplate();
        const double direct = k.rgf + k.clf + k.jxf;
        EXPECT_EQ(c.amounts(0), (QStringList{QStringLiteral("RGF=%1").arg(k.rgf), QStringLiteral("CLF=%1").arg(k.clf),
                                             QStringLiteral("JXF=%1").arg(k.jxf), QStringLiteral("ZJF=%1").arg(direct),
                                             QStringLiteral("SJ=%1").arg(k.tax, 0, 'g', 12),
                                             QStringLiteral("HJ=%1").arg(k.total, 0, 'g', 12)}))
            << k.province;
        // Written back into the unit's business-tax record, which the result pages and the upload read.
        EXPECT_NEAR(sales.asFloat(QStringLiteral("Tax")), k.tax, 1e-9) << k.province;
        EXPECT_NEAR(sales.asFloat(QStringLiteral("Amount")), k.total, 1e-9) << k.province;
    }
}

} // namespace ygzsummary_test

// The special cost rules of one unit: the business tables the rules name copied into the regional
// special model in reference order, then the stored scripts, special-data statements and rate
// tables written into the unit's fee lines.
#include "kbyhand.h"
#include "core/ygzproject.h"
#include "core/ygzspecialcost.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <cmath>
#include <gtest/gtest.h>

namespace ygzspecialcost_test {

const char *const kFolder = R"({"models": {
 "pricing": {"databases": [{"name": "BusinessDB", "tables": [
  {"name": "Summary", "fields": [{"name": "SummaryID", "kind": "key"}, {"name": "GrossRateTypeID", "type": "integer"},
    {"name": "CostRatio", "type": "double"}], "columns": ["GrossRateTypeID", "CostRatio"], "rows": [[1200, 2.5], [1300, null]]},
  {"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"}, {"name": "code", "type": "string"},
    {"name": "Price", "type": "double"}],
   "columns": ["ResourceID", "code", "Price"], "rows": [[1, "A1@2", 1], [2, "B2-3", 2], [3, "C3@4-5", 3], [4, "D4", 4]]},
  {"name": "Outside", "fields": [{"name": "OutsideID", "kind": "key"}], "columns": ["OutsideID"], "rows": [[1]]},
  {"name": "Bill", "fields": [{"name": "BillID", "kind": "key"}, {"name": "ResID", "kind": "foreign", "master": "Resource"},
    {"name": "OtherID", "kind": "foreign", "master": "Outside"}, {"name": "Qty", "type": "double"}],
   "columns": ["BillID", "ResID", "OtherID", "Qty"], "rows": [[1, 2, 1, 0.1], [2, 4, 1, 3]]},
  {"name": "Prop", "kind": "property", "fields": [{"name": "Value", "type": "double"}], "columns": ["Value"], "rows": [[42]]}]}]},
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"}, {"name": "Old", "type": "string"}],
   "columns": ["Old"], "rows": [["stale"]]},
  {"name": "ScriptStore", "fields": [{"name": "ScriptStoreID", "kind": "key"}, {"name": "LoadScript", "type": "text"},
    {"name": "FieldName", "type": "string"}, {"name": "DataSource", "type": "integer"}, {"name": "TableName", "type": "string"}],
   "columns": ["ScriptStoreID", "LoadScript", "FieldName", "DataSource", "TableName"],
   "rows": [[1, "select Qty from Bill where BillID = 1", "Amount", 1, "Bill,Resource"],
            [2, "select Price from Resource where code = 'none'", "CostRatio", 1, ""],
            [3, "select Qty from Bill where BillID = 2", "Amount", 1, ""],
            [4, "select Nothing from Nowhere", "Amount", 1, ""],
            [5, "select Price from Resource where code = 'none'", "Amount", 1, ""]]},
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "FYFileName", "type": "string"},
    {"name": "CostCode", "type": "string"}, {"name": "ScriptStoreID", "kind": "foreign", "master": "ScriptStore"},
    {"name": "isValid", "type": "boolean"}],
   "columns": ["FYFileName", "CostCode", "ScriptStoreID", "isValid"],
   "rows": [["yys.FY", "A", 1, true], ["zzs.FY", "R", 2, true], ["zzs.FY", "S", 3, false], ["yys.FY", "R", 4, true],
            ["yys.FY", "P", 5, true], ["other.FY", "S", 3, true]]},
  {"name": "SpecialDataCalc", "fields": [{"name": "SpecialDataCalcID", "kind": "key"}, {"name": "FYFileName", "type": "string"},
    {"name": "ExecSQL", "type": "text"}, {"name": "DataSource", "type": "integer"}, {"name": "CostCode", "type": "string"},
    {"name": "TableName", "type": "string"}],
   "columns": ["FYFileName", "ExecSQL", "DataSource", "CostCode", "TableName"],
   "rows": [["zzs.FY", "select Price from Resource where code = 'D4'", 0, "A", "Resource,Prop"],
            ["yys.FY", "select Nothing from Nowhere", 1, "R", ""]]},
  {"name": "RateInfo", "fields": [{"name": "RateInfoID", "kind": "key"}, {"name": "RateCode", "type": "string"},
    {"name": "CostCodeYYS", "type": "string"}, {"name": "CostCodeZZS", "type": "string"}],
   "columns": ["RateCode", "CostCodeYYS", "CostCodeZZS"], "rows": [["r1", "P", "S"], ["R1", "A", "A"]]},
  {"name": "SummaryRate", "fields": [{"name": "SummaryRateID", "kind": "key"}, {"name": "FYFileName", "type": "string"},
    {"name": "GrossRateTypeID", "type": "integer"}, {"name": "CostCode", "type": "string"}],
   "columns": ["FYFileName", "GrossRateTypeID", "CostCode"], "rows": [["yys.FY", 1200, "R"], ["zzs.FY", 1300, "R"]]},
  {"name": "InputRate", "fields": [{"name": "InputRateID", "kind": "key"}, {"name": "FYFileName", "type": "string"},
    {"name": "RateCode", "type": "string"}, {"name": "CostCode", "type": "string"}],
   "columns": ["FYFileName", "RateCode", "CostCode"], "rows": [["zzs.FY", "r2", "R"]]}]}]}},
 "outputs": [{"path": "Shandong/RegionalSpecial.KTB", "model": "rs"}, {"path": "pricing.KTB", "model": "pricing"}]})";

class Conversion {
public:
    Conversion()
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(QString::fromUtf8(kFolder))) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        model = m_project.ygzModel();
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Shandong")));
        EXPECT_TRUE(loadModelFile(pricing, m_app.path() + QStringLiteral("/pricing.KTB"), false));
        bid = add("BidNode", {{"NodeType", 2}, {"YysFYFileName", "yys.FY"}, {"ZzsFYFileName", "zzs.FY"}}).asInteger(QStringLiteral("BidNodeID"));
        for (const auto &l : std::initializer_list<std::pair<const char *, int>>{
                 {"A", 0}, {"A", 0}, {"A", 1}, {"R", 0}, {"R", 1}, {"S", 1}, {"P", 0}})
            add("Summary", {{"BidNodeID", bid}, {"CostCode", l.first}, {"RateType", l.second}, {"Amount", 50.0}, {"BaseAmount", "X"}});
        for (const auto &r : std::initializer_list<std::tuple<const char *, double, double>>{
                 {"r1", 3, 9}, {"r2", 11, 13}, {"r2", 12, 14}})
            add("ProjectRate", {{"BidNodeID", bid}, {"RateCode", std::get<0>(r)}, {"RateYYS", std::get<1>(r)}, {"RateZZS", std::get<2>(r)}});
    }
    ~Conversion()
    {
        model = KTBModel();
        pricing = KTBModel();
        m_project.clear();
    }
    YGZProject *project() { return &m_project; }
    KTBTable special(const char *name) const
    {
        return m_project.regionalSpecialModel().findTable(QStringLiteral("DB"), QString::fromLatin1(name));
    }
    KTBRecord add(const char *table, const QVariantMap &values)
    {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        KTBRecord record = t.newRecord();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        t.append(record);
        return record;
    }
    // "code/rate type=Amount|BaseAmount|CostRatio" of the unit's lines.
    QStringList lines() const
    {
        QStringList out;
        const KTBTable t = model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            out << QStringLiteral("%1/%2=%3|%4|%5")
                       .arg(r.asString(QStringLiteral("CostCode")))
                       .arg(r.asInteger(QStringLiteral("RateType")))
                       .arg(r.asFloat(QStringLiteral("Amount")), 0, 'g', 17)
                       .arg(r.asString(QStringLiteral("BaseAmount")))
                       .arg(r.isNull(QStringLiteral("CostRatio")) ? QStringLiteral("null") : kbyhand::digitsOf(r.asFloat(QStringLiteral("CostRatio"))));
        }
        return out;
    }

    KTBModel model;
    KTBModel pricing;
    int bid = -1;

private:
    ktaxreform::ApplicationFolder m_app;
    YGZProject m_project;
};

TEST_F(TaxReformRegionalRules, SpecialCostCopiesTheTablesAndWritesScriptsAndRates)
{
    Conversion c;
    YGZ::YGZSpecialCost cost;
    cost.setBusinessModel(c.pricing);
    cost.setProject(c.project());
    cost.setBidNodeID(c.bid);
    cost.calc();

    // Scripts: 0.1 kept as a double in both A lines; a script without rows leaves CostRatio and
    // writes 0 into Amount; a failing one writes 0 into Amount too; an invalid or another fee
    // file's command writes nothing. Special data: 4 from the pricing model, a failing statement
    // 0. Rates: RateInfo r1 (P, S), the gross rate 1200 (R), the input rate r2 (last row); a null
    // gross ratio nothing.
    EXPECT_EQ(c.lines(), (QStringList{"A/0=0.10000000000000001||null", "A/0=0.10000000000000001||null", "A/1=4||null",
                                      "R/0=0||2.5", "R/1=50|X|14", "S/1=50|X|9", "P/0=0||3"}));

    // The copy: masters first, the old Resource replaced and given OriginalCode, a foreign key to
    // a table outside the list made a plain integer, the property table's record taken.
    const KTBTable resource = c.special("Resource");
    ASSERT_FALSE(resource.isNull());
    QStringList codes;
    for (int i = 0; i < resource.recordCount(); ++i)
        codes << resource.records(i).asString(QStringLiteral("OriginalCode"));
    EXPECT_EQ(codes, (QStringList{"A1", "B2", "C3@4", "D4"}));
    EXPECT_FALSE(resource.records(0).findField(QStringLiteral("Old")).isValid());
    const KTBFieldSchemas bill = c.special("Bill").schema().fieldSchemas();
    EXPECT_EQ(bill.find(QStringLiteral("ResID")).fieldKind(), int(fkForeignKey));
    EXPECT_EQ(KTBForeignKeyFieldSchema(bill.find(QStringLiteral("ResID"))).masterTableName(), QStringLiteral("Resource"));
    EXPECT_EQ(bill.find(QStringLiteral("OtherID")).fieldKind(), int(fkNormalData));
    EXPECT_EQ(bill.find(QStringLiteral("OtherID")).dataType(), int(dtLongInt));
    EXPECT_EQ(c.special("Bill").recordCount(), 2);
    EXPECT_EQ(c.special("Prop").records(0).asFloat(QStringLiteral("Value")), 42);
    EXPECT_TRUE(c.special("Outside").isNull());
    EXPECT_EQ(c.project()->regionalSpecialModel().mode(), int(mOperating));
}

// The fee-file map and the table list, and a missing source table that stops the copy.
TEST_F(TaxReformRegionalRules, SpecialCostMapsFeeFilesAndStopsAtAMissingTable)
{
    Conversion c;
    const int same = c.add("BidNode", {{"NodeType", 2}, {"YysFYFileName", "one.FY"}, {"ZzsFYFileName", "one.FY"}}).asInteger(QStringLiteral("BidNodeID"));
    const int empty = c.add("BidNode", {{"NodeType", 2}}).asInteger(QStringLiteral("BidNodeID"));
    {
        YGZ::YGZSpecialCost cost;
        cost.setProject(c.project());
        cost.setBidNodeID(same);
        cost.buildFYFileMap();
        EXPECT_EQ(cost.fyFileRateTypes(), (QMap<QString, int>{{"one.FY", 1}}));
        cost.setBidNodeID(empty);
        cost.buildFYFileMap();
        EXPECT_EQ(cost.fyFileRateTypes(), (QMap<QString, int>{{"", 1}, {"one.FY", 1}}));
    }
    YGZ::YGZSpecialCost cost;
    cost.setBusinessModel(c.pricing);
    cost.setProject(c.project());
    cost.setBidNodeID(c.bid);
    QStringList tables;
    cost.collectScriptTables(tables);
    EXPECT_EQ(tables, (QStringList{"Bill", "Resource", "Prop"}));
    cost.collectTableNames(tables, QStringLiteral("ScriptStore"), QStringLiteral("LoadScript"));
    EXPECT_EQ(tables.size(), 3 + 4);
    // Missing comes before Prop and Bill in the order: only Resource is copied.
    EXPECT_EQ(cost.copyTables({QStringLiteral("Bill"), QStringLiteral("Resource"), QStringLiteral("Missing"), QStringLiteral("Prop")}),
              (QStringList{"Resource", "Missing", "Prop", "Bill"}));
    EXPECT_FALSE(c.special("Resource").records(0).findField(QStringLiteral("OriginalCode")).isNull());
    EXPECT_TRUE(c.special("Bill").isNull());
    EXPECT_TRUE(c.special("Prop").isNull());
    EXPECT_EQ(c.project()->regionalSpecialModel().mode(), int(mOperating));
    EXPECT_EQ(cost.copyTables({}), QStringList());
}

// A copy that fails inside the guarded steps: a regional table still points into the replaced
// Resource, so the model cannot return to operation; nothing is written, the unit says why, and
// nothing escapes.
TEST_F(TaxReformRegionalRules, FailedCopyThatCannotReturnToOperationWritesNothingAndMarksTheUnit)
{
    Conversion c;
    // A regional table that points into the copied Resource: the old Resource cannot go.
    const KTBModel special = c.project()->regionalSpecialModel();
    special.setMode(mDesign);
    const KTBTables tables = special.databases(0).tables();
    const KTBTable use = tables.New(tkNormalTable);
    use.schema().fieldSchemas().add(fkPrimaryKey).setFieldName(QStringLiteral("UseID"));
    const KTBFieldSchema ref = use.schema().fieldSchemas().add(fkForeignKey);
    ref.setFieldName(QStringLiteral("ResourceID"));
    ref.setDataType(dtLongInt);
    KTBForeignKeyFieldSchema(ref).setMasterTableName(QStringLiteral("Resource"));
    use.setName(QStringLiteral("Use"));
    tables.add(use);
    special.setMode(mOperating);
    KTBRecord row = use.newRecord();
    row.setAsInteger(QStringLiteral("ResourceID"), c.special("Resource").records(0).asInteger(QStringLiteral("ResourceID")));
    use.append(row);

    ygzprojecttest::DebugLog log;
    YGZ::YGZSpecialCost cost;
    cost.setBusinessModel(c.pricing);
    cost.setProject(c.project());
    cost.setBidNodeID(c.bid);
    const QStringList before = c.lines();
    cost.calc();
    EXPECT_TRUE(log.text().contains(QStringLiteral("not copied whole"))) << log.text().toStdString();
    EXPECT_EQ(c.lines(), before);
    ASSERT_EQ(c.project()->unitMessages().size(), 1);
    EXPECT_EQ(c.project()->unitMessages().first().first, c.bid);
}

// A script or special-data statement that fails gives its line no amount (0, the base emptied,
// as a script without rows does), never the value the line held before; the unit lists the line
// with the engine's reason in Chinese, so the result page says which figure is missing.
class TaxReformSpecialCostFailure : public TaxReformRegionalRules {};

TEST_F(TaxReformSpecialCostFailure, FailingScriptWritesZeroAndListsTheLine)
{
    Conversion c;
    YGZ::YGZSpecialCost cost;
    cost.setBusinessModel(c.pricing);
    cost.setProject(c.project());
    cost.setBidNodeID(c.bid);
    cost.calc();
    // R (business tax) held 50 with base X: the script "select Nothing from Nowhere" and the
    // special-data statement of the same text both fail; the gross rate 1200 still gives its
    // ratio; the VAT line of R keeps its 50.
    const QStringList lines = c.lines();
    EXPECT_EQ(lines.value(3), QStringLiteral("R/0=0||2.5"));
    EXPECT_EQ(lines.value(4), QStringLiteral("R/1=50|X|14"));
    const auto messages = c.project()->unitMessages();
    ASSERT_EQ(messages.size(), 2);
    for (const auto &m : messages) {
        EXPECT_EQ(m.first, c.bid);
        // The engine's own reason follows, in Chinese with the names it carries.
        EXPECT_EQ(m.second.toStdString(), QStringLiteral("费用代号 R（Amount）的脚本出错：找不到表 Nowhere（表名无效）").toStdString());
    }
}

} // namespace ygzspecialcost_test

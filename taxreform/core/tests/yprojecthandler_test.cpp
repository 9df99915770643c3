// The unit-project handler over generated and kit projects, and the workflow manager on its own
// thread running a whole conversion: unzip, the confirmations a page would write, calculation.
#include "core/yfilehandler.h"
#include "core/ygzprogress.h"
#include "core/ygzproject.h"
#include "core/ygzworkflowmanager.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <QEventLoop>
#include <array>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <memory>
#include <random>
#include <stdexcept>
#include <gtest/gtest.h>

namespace yprojecthandler_test {

// Turns (number, text) pairs such as the manager's failed units into "number:text" lines, so that
// one EXPECT_EQ compares the whole list and a mismatch prints readably.
QStringList messages(const QList<QPair<int, QString>> &list)
{
    QStringList out;
    for (const auto &m : list)
        out << QString::number(m.first) + QLatin1Char(':') + m.second;
    return out;
}

// Unit models whose resources carry what the market-amount queries select (DBID 7, the units'
// own being 1): R1 labour 10 x 100, M1 a deductible material 50 x 50 without DBID, M3 a non-deductible one 30 x 10 (measures 5 x 10),
// J1 a machine without DBItemID; X (listed in detail) and D (a system difference) are left out.
const char *const kResource = R"({"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"},
  {"name": "DBID", "type": "integer"}, {"name": "DBItemID", "type": "integer"}, {"name": "Code", "type": "string"},
  {"name": "Description", "type": "string", "unicode": true}, {"name": "CostTypeID", "type": "integer"},
  {"name": "MarketRate", "type": "double"}, {"name": "BQResQuantity", "type": "double"},
  {"name": "MeasureResQuantity", "type": "double"}, {"name": "BQMarketAmount", "type": "double"},
  {"name": "MeasureMarketAmount", "type": "double"}, {"name": "BudgetRate", "type": "double"},
  {"name": "AdjustBudgetRate", "type": "double"}, {"name": "BQBalanceAmount", "type": "double"},
  {"name": "MeasureBalanceAmount", "type": "double"}, {"name": "NeedListDetail", "type": "boolean"},
  {"name": "IsSysDeltaRes", "type": "boolean"}],
 "columns": ["DBID", "DBItemID", "Code", "Description", "CostTypeID", "MarketRate", "BQResQuantity", "MeasureResQuantity",
             "BQMarketAmount", "MeasureMarketAmount", "BudgetRate", "AdjustBudgetRate", "BQBalanceAmount",
             "MeasureBalanceAmount", "NeedListDetail", "IsSysDeltaRes"],
 "rows": [[7, 100, "R1", "人工", 1, 100, 10, 2, 1000, 200, 100, 110, 5, 1, false, false],
          [null, 101, "M1", "钢筋", 2, 50, 50, 4, 2500, 200, 50, 60, 7, 2, false, false],
          [7, 102, "M3", "水泥", 2, 10, 30, 5, 300, 50, 10, 10, 0, 0, false, false],
          [7, null, "J1", "机械", 3, 10, 117, 0, 1170, 0, 10, 12, 0, 0, false, false],
          [7, 103, "X", "甲供", 2, 1, 1000, 0, 9999, 0, 1, 1, 0, 0, true, false],
          [7, 104, "D", "价差", 2, 1, 5, 0, 5, 0, 1, 1, 0, 0, false, true]]})";

// Frame of a one-table fee file. Its %1 takes the rows, each with nine values in the order of
// "columns". The seventh, CostRatio, is a percentage of the amount that BaseAmount gives, and null
// leaves that amount whole: ZJF with null stays 1000 + 2500 = 3500, while SJ with 3.41 becomes
// 119.35.
const char *const kFee = R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [%1]}]}]})";

// A single script command that asks for R1's bill amount, 1000 in the resources above, as the
// Amount of cost code RGF. folders() writes it for both provinces.
const char *const kScripts = R"({"databases": [{"name": "DB", "tables": [
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "isValid", "type": "boolean"},
    {"name": "SQLScript", "type": "text"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "FieldName", "type": "string"}, {"name": "Value", "type": "text"}, {"name": "RateType", "type": "integer"}],
   "columns": ["isValid", "SQLScript", "CostCode", "FieldName", "Value", "RateType"],
   "rows": [[true, "select BQMarketAmount from Resource where Code = 'R1'", "RGF", "Amount", "", 0]]}]}]})";

// Reads one model out of the kit's fixture file, parsing it afresh on each call. A name the
// fixture lacks yields an empty object, not an error.
QJsonObject kitModel(const char *name)
{
    QFile file(QStringLiteral(KTR_SOURCE_DIR "/tests/fixtures/taxreform_handler.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("models")).toObject().value(QLatin1String(name)).toObject();
}

// The kit's unit model with the resources above in place of its own.
QString unitModel(const char *kitName)
{
    QJsonObject model = kitModel(kitName);
    // Qt's JSON arrays and objects are values: what is taken out here is a copy, and editing it
    // leaves the model untouched until it is put back.
    QJsonArray databases = model.value(QLatin1String("databases")).toArray();
    QJsonObject db = databases.at(0).toObject();
    QJsonArray tables;
    // Copies the tables but drops the kit's Resource, so that the one appended below is the only
    // table of that name.
    for (const QJsonValue &t : db.value(QLatin1String("tables")).toArray())
        if (t.toObject().value(QLatin1String("name")).toString() != QLatin1String("Resource"))
            tables.append(t);
    tables.append(QJsonDocument::fromJson(QByteArray(kResource)).object());
    // The edited copies go back from the inside out: tables into the database, the database into
    // the array, the array into the model. Leaving out one step would return the kit's own
    // resources.
    db.insert(QStringLiteral("tables"), tables);
    databases.replace(0, db);
    model.insert(QStringLiteral("databases"), databases);
    // Compact text is enough because folders() pastes it into a larger JSON document; going
    // through UTF-8 keeps the Chinese descriptions intact.
    return QString::fromUtf8(QJsonDocument(model).toJson(QJsonDocument::Compact));
}

// The province folders (Beijing's template summaries, Shandong's fee files and rules) and the
// generated pricing files: "bj2.KCE5" (two units), "u1.KCE5" .. "u3.KCE5" (one unit each).
QString folders()
{
    // The frame becomes a QString so that each fee.arg() below yields a separate file from the
    // same text. The second value of a Beijing row, such as "zxx", is the code that
    // confirmBeijing() enters in CostTypeDict with a table and field; that is how the 270 of line
    // XX reaches AddedTax.Tax.
    const QString fee = QString::fromUtf8(kFee);
    // The outer arg() takes eight strings and replaces %1 to %8 in a single pass, so inserted text
    // is not searched for markers again. The arguments must keep the order of the keys: four fee
    // files, the scripts, the bid, two units. The four Beijing zzs names share one model, so the
    // expected figures do not depend on which of them is read.
    return QStringLiteral(R"({"models": {
 "bjyys": %1, "bjzzs": %2, "sdyys": %3, "sdzzs": %4, "scripts": %5, "bjbid": %6, "unitA": %7, "unitB": %8,
 "sdrs": {"databases": [{"name": "DB", "tables": [
  {"name": "TradeSummaryTemplate", "fields": [{"name": "TradeSummaryTemplateID", "kind": "key"},
    {"name": "Province", "type": "string", "unicode": true}, {"name": "ModelType", "type": "integer"},
    {"name": "DBID", "type": "integer"}, {"name": "TradeID", "type": "integer"},
    {"name": "YysFYFileName", "type": "string", "unicode": true}, {"name": "ZssFYFileName", "type": "string", "unicode": true}],
   "columns": ["Province", "ModelType", "DBID", "TradeID", "YysFYFileName", "ZssFYFileName"],
   "rows": [["山东", 0, 0, 0, "yys.FY", "zzs.FY"]]},
  {"name": "MacroAlias", "fields": [{"name": "MacroAliasID", "kind": "key"}, {"name": "Name", "type": "string", "unicode": true},
    {"name": "AliasName", "type": "string", "unicode": true}],
   "columns": ["Name", "AliasName"], "rows": [["FBFXHJ", "分部分项合计"]]},
  {"name": "ScriptReplace", "fields": [{"name": "ScriptReplaceID", "kind": "key"}, {"name": "CostCode", "type": "string"},
    {"name": "FYFileName", "type": "string"}, {"name": "Value_Old", "type": "double"}, {"name": "ValueScript", "type": "text"}],
   "columns": ["CostCode", "FYFileName", "ValueScript"],
   "rows": [["T", "zzs.FY", "select Value_Old * 2 as V from ScriptReplace where CostCode = 'T'"]]},
  {"name": "DataExchange", "fields": [{"name": "DataExchangeID", "kind": "key"}, {"name": "YysFYFileName", "type": "string"},
    {"name": "ZzsFYFileName", "type": "string"}, {"name": "YysCostCode", "type": "string"}, {"name": "ZzsCostCode", "type": "string"}],
   "columns": ["YysFYFileName", "ZzsFYFileName", "YysCostCode", "ZzsCostCode"], "rows": []}]}]}},
 "outputs": [{"path": "Beijing/yys_1.FY", "model": "bjyys"}, {"path": "Beijing/zzs_1_qtcs_=0.FY", "model": "bjzzs"},
             {"path": "Beijing/zzs_1_qtcs.FY", "model": "bjzzs"}, {"path": "Beijing/zzs_1_aqwm.FY", "model": "bjzzs"},
             {"path": "Beijing/zzs_1_aqwm_=0.FY", "model": "bjzzs"},
             {"path": "Beijing/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "Shandong/yys.FY", "model": "sdyys"}, {"path": "Shandong/zzs.FY", "model": "sdzzs"},
             {"path": "Shandong/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "Shandong/RegionalSpecial.KTB", "model": "sdrs"},
             {"path": "bj2.KCE5", "zip": {"entries": [{"name": "KTBFiles/Bid.KTB", "model": "bjbid"},
                {"name": "KTBFiles/KCE_31.KTB", "model": "unitA"}, {"name": "KTBFiles/KCE_32.KTB", "model": "unitB"}]}},
             {"path": "u1.KCE5", "zip": {"entries": [{"name": "unit.KTB", "model": "unitA"}]}},
             {"path": "u2.KCE5", "zip": {"entries": [{"name": "unit.KTB", "model": "unitA"}]}},
             {"path": "u3.KCE5", "zip": {"entries": [{"name": "unit.KTB", "model": "unitA"}]}}]})")
        .arg(fee.arg(QStringLiteral(R"([1, "rgf", "RGF", "人工费", "", 1, null, "", false],
                                       [2, "clf", "CLF", "材料费", "", 1, null, "", false],
                                       [3, "zjf", "ZJF", "直接费", "RGF+CLF", 1, null, "", false],
                                       [4, "sj", "SJ", "税金", "ZJF", 1, 3.41, "", false],
                                       [5, "hj", "HJ", "合计", "ZJF+SJ", 1, null, "", true])")),
             fee.arg(QStringLiteral(R"([1, "zrgf", "RGF", "人工费", "", 1, null, "", false],
                                       [2, "zclf", "CLF", "材料费", "", 1, null, "", false],
                                       [3, "zzjf", "ZJF", "直接费", "RGF+CLF", 1, null, "", false],
                                       [4, "zxx", "XX", "销项税额", "ZJF", 1, 9, "", false],
                                       [5, "zhj", "HJ", "合计", "ZJF+XX", 1, null, "", true])")),
             fee.arg(QStringLiteral(R"([1, "1", "A", "分部分项", "FBFXHJ", 1, null, "", false],
                                       [2, "2", "B", "别名", "分部分项合计*2", 1, null, "", false],
                                       [3, "3", "RGF", "人工费", "", 1, null, "", false],
                                       [4, "4", "C", "规费", "RGF+人工费", 1, 10, "", false],
                                       [5, "5", "D", "合计", "A+B+C", 1, null, "", true])")),
             fee.arg(QStringLiteral(R"([1, "1", "A", "分部分项", "FBFXHJ", 1, 50, "", false],
                                       [2, "2", "T", "税金", "A*0.09", 1, null, "", false],
                                       [3, "3", "S", "合计", "T+1", 1, null, "", true])")),
             QString::fromUtf8(kScripts),
             QString::fromUtf8(QJsonDocument(kitModel("bjbid")).toJson(QJsonDocument::Compact)), unitModel("bjA"),
             unitModel("bjB"));
}

// Looks only in the database "DB", where the project's tables are. A unit file keeps its resources
// in "BusinessDB" and has to be searched directly.
KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

// Adds a record with the given fields set and the others as newRecord() leaves them. The model is
// const, yet it changes: model and table act as handles on shared data, which is how rows written
// here reach the handler later.
void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

// IDs of the nodes of type 2, which are the units, in table order. The tests rely on that order
// when they take units[0] and units[1] and when they line up expected detail rows.
QList<int> unitIDs(const KTBModel &model)
{
    QList<int> ids;
    const KTBTable nodes = dbTable(model, "BidNode");
    for (int i = 0; i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            ids << nodes.records(i).asInteger(QStringLiteral("BidNodeID"));
    return ids;
}

// Rows of a table, as "field=value;..." over the fields named, in table order.
QStringList rows(const KTBModel &model, const char *table, const QStringList &fields)
{
    QStringList out;
    const KTBTable t = dbTable(model, table);
    // A null table is read as one without rows, so the loop is skipped and the list stays empty.
    for (int i = 0; !t.isNull() && i < t.recordCount(); ++i) {
        QStringList values;
        // A null field is written as the word "null", which keeps it apart from an empty string or
        // a zero in the comparison.
        for (const QString &field : fields)
            values << (t.records(i).isNull(field) ? QStringLiteral("null") : t.records(i).asString(field));
        out << values.join(QLatin1Char(';'));
    }
    return out;
}

// "code=Amount" of a unit's fee lines of one side.
QStringList amounts(const KTBModel &model, int unit, int rateType)
{
    // Rate type 0 is the sales tax side, whose lines include SJ, and 1 the added tax side with XX.
    // Fifteen significant digits hide the last binary digits of a sum, so 3500 + 119.35 prints as
    // 3619.35.
    QStringList out;
    const KTBTable t = dbTable(model, "Summary");
    for (int i = 0; i < t.recordCount(); ++i) {
        const KTBRecord r = t.records(i);
        if (r.asInteger(QStringLiteral("BidNodeID")) == unit && r.asInteger(QStringLiteral("RateType")) == rateType)
            out << r.asString(QStringLiteral("CostCode")) + QLatin1Char('=') + QString::number(r.asFloat(QStringLiteral("Amount")), 'g', 15);
    }
    return out;
}

// What the Beijing confirmation page writes: the trade's rates and the fee basis of each unit,
// and the material rates of the deductible list.
void confirmBeijing(const KTBModel &model)
{
    // The overhead rate of 8 can be followed through the calculation: the whole-conversion test
    // finds it again in AddedTax.OverheadRate.
    addRow(model, "TempRate", {{"NormTradeID", 1}, {"RateCode", "GLF"}, {"SafeRate", 0}, {"OverheadRate", 8}});
    // The pair of DBID and DBItemID must match the copied detail row. M1 has no DBID in its unit
    // and takes the unit's 1, hence 1 here. At a rate of 0.25 its 2500 becomes 2500 / 1.25 = 2000
    // on the added tax side.
    addRow(model, "CostRateDeductible", {{"DBID", 1}, {"DBItemID", 101}, {"Code", "M1"}, {"Rate", 0.25}, {"IsDeductible", true}});
    // M3 carries its own DBID 7. Being non-deductible, it is what the tests expect in
    // InputAnalysisNoDeductible, where 0.13 takes the 600 of two units to 600 / 1.13.
    addRow(model, "CostRateDeductible", {{"DBID", 7}, {"DBItemID", 102}, {"Code", "M3"}, {"Rate", 0.13}, {"IsDeductible", false}});
    // The nodes exist only once the pricing files have been read, so this function must run after
    // the unzip step and before the calculation.
    const KTBTable nodes = dbTable(model, "BidNode");
    for (int id : unitIDs(model))
        nodes.locate(QStringLiteral("BidNodeID"), id).setAsInteger(QStringLiteral("JFJS"), 1);
    // Where the template summaries read their cost codes from.
    for (const auto &entry : std::initializer_list<std::array<const char *, 3>>{
             {"rgf", "SalesTax", "LaborAmount_Fbfx"}, {"clf", "SalesTax", "MaterialAmount_Fbfx_Deductible"},
             {"sj", "SalesTax", "Tax"}, {"hj", "SalesTax", "Amount"}, {"zrgf", "AddedTax", "LaborAmount_Fbfx"},
             {"zclf", "AddedTax", "MaterialAmount_Fbfx_Deductible"}, {"zxx", "AddedTax", "Tax"}, {"zhj", "AddedTax", "Amount"}})
        addRow(model, "CostTypeDict", {{"CostCode", entry[0]}, {"TableName", entry[1]}, {"FieldName", entry[2]}});
}

// Shared ground of both suites: a generated application folder, a project on top of it, and the
// cleanup of the process-wide settings a test changes.
class Suite : public ::testing::Test {
protected:
    // GoogleTest calls this once for each derived suite, so setUpProcess() runs twice when both
    // suites run in one process.
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void SetUp() override
    {
        // A failed ASSERT here makes GoogleTest skip the test body but still call TearDown(),
        // which therefore cannot count on a project being there.
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        ASSERT_TRUE(app.write(folders())) << app.error().toStdString();
        ASSERT_TRUE(app.addLedgerTally({QStringLiteral("Beijing"), QStringLiteral("Shandong")})) << app.error().toStdString();
        // This setting is static and outlives the test, so TearDown() has to set it again before
        // the generated folder goes away with app.
        YGZProject::setApplicationFolder(app.path());
    }
    void TearDown() override
    {
        // The step hook and the province map are global. A hook left in place would throw in a
        // later test, and a left-over "bj" entry would decide that test's province.
        YProjectHandler::setStepHook({});
        g_mapProjCity.remove(QStringLiteral("bj"));
        // Tests that run several projects have already reset the last one; the others, and those
        // stopped by a failed ASSERT, leave it to be cleared here.
        if (project) {
            project->clear();
            project.reset();
        }
        YGZProject::setApplicationFolder(QString());
    }
    // A project of the province over the files, read by the pricing-file handler.
    void unzip(const QString &province, const QStringList &files)
    {
        // The key is "bj" whatever the province, so the same pricing file can be converted as 北京,
        // 重庆 or any other name. insert() replaces an earlier value, and the entry is set before
        // the project is made and its files are read.
        g_mapProjCity.insert(QStringLiteral("bj"), province);
        project = std::make_unique<YGZProject>();
        QStringList paths;
        // A path that starts with a slash is taken as it is; any other name is looked up among the
        // generated files, so "u1.KCE5" becomes the one in the application folder.
        for (const QString &f : files)
            paths << (f.startsWith(QLatin1Char('/')) ? f : app.path() + QLatin1Char('/') + f);
        // The order matters: the project gets its files first, then its work folder, and only then
        // does the handler read the files into the project's model.
        project->setFiles(paths);
        project->prepareWorkFolder();
        YFileHandler handler(project.get());
        handler.handleFiles(project->files());
    }
    ktaxreform::ApplicationFolder app;
    std::unique_ptr<YGZProject> project;
};

// Runs the unit handler directly in the test's thread, without the workflow manager, so that
// progress values and step width can be checked exactly.
class TaxReformUnitHandler : public Suite {
protected:
    QList<int> calc()
    {
        // Declared before the handler and thus destroyed after it: the lambda below holds a
        // reference to this list for as long as the handler can emit.
        QList<int> values;
        YProjectHandler handler(project->ygzModel());
        // Connected before the calculation starts, otherwise the opening value 1 would be lost.
        // Without a receiver object the lambda runs directly in the emitting call, so the values
        // arrive in order.
        QObject::connect(handler.progressDelegate(), &YGZProgressDelegate::valueChanged, [&](int v) { values << v; });
        handler.setProject(project.get());
        handler.calcUnitProjects();
        // Saved in the fixture because the handler ends with this function.
        width = handler.stepWidth();
        return values;
    }
    // Stays -1 until calc() has run, a width that none of the tested cases expects.
    double width = -1;
};

TEST_F(TaxReformUnitHandler, BeijingCopiesMarketAmountsOfBothUnitsAndRunsTheDeductibleListOnce)
{
    // The sequence all calculation tests build on: read the files, write what the confirmation
    // page would, then calculate.
    unzip(QStringLiteral("北京"), {QStringLiteral("bj2.KCE5")});
    const KTBModel model = project->ygzModel();
    confirmBeijing(model);
    const QList<int> units = unitIDs(model);
    // Fatal, because units[0] and units[1] are indexed further down.
    ASSERT_EQ(units.size(), 2);
    const QList<int> progress = calc();
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first(), 1);
    EXPECT_EQ(progress.mid(progress.size() - 2), (QList<int>{95, 99}));
    // M1 without DBID takes its unit's, 1; J1 without DBItemID gets -1.
    const QStringList fields{"BidNodeID", "DBID", "DBItemID", "Code", "Description", "CostTypeID", "MarketAmount"};
    // The expected lists are filled unit by unit and, within a unit, in the order of kResource,
    // since the rows are compared in table order.
    QStringList fbfx, csxm;
    for (int u : units) {
        // MarketAmount is the rate times the side's quantity: R1 is 100 x 10 = 1000 in the bills
        // and 100 x 2 = 200 in the measures.
        fbfx << QStringLiteral("%1;7;100;R1;人工;1;1000").arg(u) << QStringLiteral("%1;1;101;M1;钢筋;2;2500").arg(u)
             << QStringLiteral("%1;7;102;M3;水泥;2;300").arg(u) << QStringLiteral("%1;7;-1;J1;机械;3;1170").arg(u);
        // J1 has a measure quantity of 0 and so no row on this side, which leaves three rows per
        // unit instead of four.
        csxm << QStringLiteral("%1;7;100;R1;人工;1;200").arg(u) << QStringLiteral("%1;1;101;M1;钢筋;2;200").arg(u)
             << QStringLiteral("%1;7;102;M3;水泥;2;50").arg(u);
    }
    EXPECT_EQ(rows(model, "FBFX_LMMDetail", fields), fbfx);
    EXPECT_EQ(rows(model, "CSXM_LMMDetail", fields), csxm);
    // Two readers per unit, one row each; one deductible list over the project: M3 of both units.
    EXPECT_EQ(rows(model, "SalesTax", {"BidNodeID"}), (QStringList{QString::number(units[0]), QString::number(units[1])}));
    EXPECT_EQ(rows(model, "AddedTax", {"BidNodeID"}), (QStringList{QString::number(units[0]), QString::number(units[1])}));
    // CLLY is 0 for the bill side and 1 for the measure side. M3 brings 300 and 50 from each unit,
    // so 600 and 100 for the two together; a list run once per unit would show up here as repeated
    // rows or other sums. M1 is deductible and stays out.
    EXPECT_EQ(rows(model, "InputAnalysisNoDeductible", {"Code", "CLLY", "Amount_Sales"}),
              (QStringList{"M3;0;600", "M3;1;100"}));
    // Both summaries of both units.
    for (int u : units) {
        // Five is the number of lines in each Beijing fee file of folders(), so every template
        // line must have reached the unit's summary.
        EXPECT_EQ(amounts(model, u, 0).size(), 5) << u;
        EXPECT_EQ(amounts(model, u, 1).size(), 5) << u;
    }
}

// 重庆: the market amounts, its own readers (one row each per unit), the deductible list; the
// readers' progress does not move the segment, so the values stay within 1 to 99.
// The detail rows are those the market-amount statements select from the unit's resources, in
// their order and to the bit, whether the resources are read straight (plain values) or through
// the statements (a null rate among them).
TEST_F(TaxReformUnitHandler, MarketAmountsAreWhatTheStatementsSelect)
{
    for (const bool nullRate : {false, true}) {
        SCOPED_TRACE(nullRate ? "a null rate" : "plain values");
        unzip(QStringLiteral("北京"), {QStringLiteral("u1.KCE5")});
        const KTBModel model = project->ygzModel();
        confirmBeijing(model);
        // The unit's extracted file is edited in place: it is loaded, given more resources and
        // saved under the same path, from which the handler then reads it.
        const QString unitFile = dbTable(model, "BidNode").locate(QStringLiteral("NodeType"), 2).asString(QStringLiteral("NodeFileName"));
        KTBModel unit;
        ASSERT_TRUE(loadModelFile(unit, unitFile, true));
        const KTBTable resource = unit.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Resource"));
        // Fixed seeds make a failing run repeatable, and differing ones give the two passes
        // different numbers.
        std::mt19937 random(nullRate ? 7 : 11);
        std::uniform_real_distribution<double> any(-1e6, 1e6);
        // The periods 11, 13, 17, 19 and 23 are distinct primes, so the unset fields fall on
        // different rows and sometimes coincide. Row 0 has all five unset, row 11 only the DBID.
        for (int i = 0; i < 300; ++i) {
            KTBRecord r = resource.newRecord();
            if (i % 11)
                r.setAsInteger(QStringLiteral("DBID"), i % 4);
            if (i % 13)
                r.setAsInteger(QStringLiteral("DBItemID"), 500 + i);
            if (i % 17)
                r.setAsString(QStringLiteral("Code"), QStringLiteral("C%1").arg(i));
            if (i % 19)
                r.setAsString(QStringLiteral("Description"), QStringLiteral("资源%1").arg(i));
            if (i % 23)
                r.setAsInteger(QStringLiteral("CostTypeID"), 1 + i % 5);
            // Values that expose any difference in the arithmetic: 0.1 and a third have no exact
            // binary form, 1e-300 is tiny, and the two zeros differ only in sign.
            const double tiny[] = {0.1, 1.0 / 3, 1e-300, -0.0, 0.0, 7.0};
            r.setAsFloat(QStringLiteral("MarketRate"), i % 5 ? any(random) : tiny[i % 6]);
            // Every seventh quantity comes from the special values, zeros included, which the
            // condition quantity <> 0 must drop. Row 21 gets -0.0 and row 28 gets 0.0; both count
            // as zero.
            r.setAsFloat(QStringLiteral("BQResQuantity"), i % 7 ? any(random) / 1e3 : tiny[(i / 7) % 6]);
            // Only every third row has a measure quantity, so the two sides select clearly
            // different sets of rows.
            r.setAsFloat(QStringLiteral("MeasureResQuantity"), i % 3 ? 0.0 : any(random));
            r.setAsBoolean(QStringLiteral("NeedListDetail"), i % 29 == 0);
            r.setAsBoolean(QStringLiteral("IsSysDeltaRes"), i % 31 == 0);
            resource.append(r);
        }
        // Index 150 counts the six resources already in the table, so this is the row of i = 144.
        // It has both quantities and neither exclusion flag, so the null rate takes part on both
        // sides.
        if (nullRate)
            resource.records(150).setIsNull(QStringLiteral("MarketRate"));
        // Must come before calc(), which works from the file. The model in memory stays as it is
        // and serves below to run the statements on the same data.
        KTBModelPersistent(unit).saveAs(unitFile, ffBinary2);
        calc();

        const int bid = unitIDs(model).first();
        // The unit's own DBID, which a resource without one is expected to take.
        const int unitDb = dbTable(model, "BidNode").locate(QStringLiteral("BidNodeID"), bid).asInteger(QStringLiteral("DBID"));
        const auto text = [](const KTBRecord &r, const char *field) {
            const QString name = QString::fromLatin1(field);
            return r.isNull(name) ? QStringLiteral("null") : r.asString(name);
        };
        const struct {
            const char *table, *quantity;
        } sides[] = {{"FBFX_LMMDetail", "BQResQuantity"}, {"CSXM_LMMDetail", "MeasureResQuantity"}};
        for (const auto &side : sides) {
            // The expectation comes from the query engine itself, not from a second implementation
            // in the test. arg() fills both places of %1, so the quantity that is multiplied is
            // also the one tested for zero.
            const KTBTable selected = unit.executeSQL(
                QStringLiteral("select DBID, DBItemID, Description, Code, CostTypeID, MarketRate * %1 as MarketAmount FROM "
                               "Resource where (%1<>0) and (not NeedListDetail) and (not IsSysDeltaRes)")
                    .arg(QString::fromLatin1(side.quantity)));
            QStringList expected;
            for (int i = 0; i < selected.recordCount(); ++i) {
                const KTBRecord r = selected.records(i);
                // Only the two ID fields have a replacement for null: the unit's DBID and -1. Code
                // and Description must remain null, which the lambda shows as "null". Seventeen
                // significant digits identify a double uniquely, so even a difference in the last
                // bit fails.
                expected << QStringList{QString::number(bid),
                                        r.isNull(QStringLiteral("DBID")) ? QString::number(unitDb) : r.asString(QStringLiteral("DBID")),
                                        r.isNull(QStringLiteral("DBItemID")) ? QStringLiteral("-1") : r.asString(QStringLiteral("DBItemID")),
                                        text(r, "Code"), text(r, "Description"),
                                        QString::number(r.asInteger(QStringLiteral("CostTypeID"))),
                                        QString::number(r.asFloat(QStringLiteral("MarketAmount")), 'g', 17)}
                                .join(QLatin1Char(';'));
            }
            // Guards against comparing two nearly empty lists. The smaller side is the measures:
            // 100 of the 300 rows have a quantity, 7 of those are excluded by the flags, and R1,
            // M1 and M3 are added, which makes 96.
            EXPECT_GT(expected.size(), 80) << side.table;
            QStringList written;
            const KTBTable details = dbTable(model, side.table);
            for (int i = 0; i < details.recordCount(); ++i) {
                const KTBRecord r = details.records(i);
                written << QStringList{r.asString(QStringLiteral("BidNodeID")), r.asString(QStringLiteral("DBID")),
                                       r.asString(QStringLiteral("DBItemID")), text(r, "Code"), text(r, "Description"),
                                       r.asString(QStringLiteral("CostTypeID")),
                                       QString::number(r.asFloat(QStringLiteral("MarketAmount")), 'g', 17)}
                               .join(QLatin1Char(';'));
            }
            EXPECT_EQ(written, expected) << side.table;
        }
        // The next pass unzips the file again into a new project, so neither the extra resources
        // nor the details of this pass carry over.
        project->clear();
        project.reset();
    }
}

// Same files and confirmations as for 北京, only the province differs. The outcome must have the
// same shape: one sales tax and one added tax row per unit and one deductible list for the
// project.
TEST_F(TaxReformUnitHandler, ChongqingConvertsByItsOwnReaders)
{
    unzip(QStringLiteral("重庆"), {QStringLiteral("bj2.KCE5")});
    const KTBModel model = project->ygzModel();
    confirmBeijing(model);
    const QList<int> units = unitIDs(model);
    ASSERT_EQ(units.size(), 2);
    const QList<int> progress = calc();
    EXPECT_EQ(progress.mid(progress.size() - 2), (QList<int>{95, 99}));
    for (int v : progress)
        EXPECT_TRUE(v >= 1 && v <= 99) << v;
    // Four bill rows for each of the two units: R1, M1, M3 and J1.
    EXPECT_EQ(rows(model, "FBFX_LMMDetail", {"BidNodeID"}).size(), 8);
    EXPECT_EQ(rows(model, "SalesTax", {"BidNodeID"}), (QStringList{QString::number(units[0]), QString::number(units[1])}));
    EXPECT_EQ(rows(model, "AddedTax", {"BidNodeID"}), (QStringList{QString::number(units[0]), QString::number(units[1])}));
    EXPECT_EQ(rows(model, "InputAnalysisNoDeductible", {"Code", "CLLY"}), (QStringList{"M3;0", "M3;1"}));
}

TEST_F(TaxReformUnitHandler, UnknownProvinceCopiesAmountsButConvertsByTheGeneralSequence)
{
    unzip(QStringLiteral("火星"), {QStringLiteral("bj2.KCE5")});
    const KTBModel model = project->ygzModel();
    confirmBeijing(model);
    // Index 0 stands for a province name that is not known. The market amounts and the deductible
    // list do not depend on a known one, as the checks below show.
    EXPECT_EQ(project->provinceIndex(), 0);
    const QList<int> progress = calc();
    EXPECT_EQ(rows(model, "FBFX_LMMDetail", {"Code"}).size(), 8);
    EXPECT_EQ(rows(model, "InputAnalysisNoDeductible", {"Code", "CLLY"}), (QStringList{"M3;0", "M3;1"}));
    // No reader ran: the general sequence has none.
    EXPECT_TRUE(rows(model, "SalesTax", {"BidNodeID"}).isEmpty());
    EXPECT_TRUE(rows(model, "AddedTax", {"BidNodeID"}).isEmpty());
    EXPECT_EQ(progress.mid(progress.size() - 2), (QList<int>{95, 99}));
}

TEST_F(TaxReformUnitHandler, HeilongjiangWithoutRegionalRulesWritesNothing)
{
    unzip(QStringLiteral("黑龙江"), {QStringLiteral("bj2.KCE5")});
    const KTBModel model = project->ygzModel();
    // The precondition of the case: folders() generates rules for 山东 but nothing for 黑龙江, so there
    // is no regional model to convert by.
    ASSERT_TRUE(project->regionalSpecialModel().isNull());
    // Just the opening value and the two closing ones: no unit step reports anything in between.
    EXPECT_EQ(calc(), (QList<int>{1, 95, 99}));
    for (const char *table : {"FBFX_LMMDetail", "CSXM_LMMDetail", "Summary", "SalesTax", "AddedTax", "InputAnalysisNoDeductible"})
        EXPECT_TRUE(rows(model, table, {"BidNodeID"}).isEmpty()) << table;
}

// The segment of each unit: the integer part of 94 / count / 3; the first reader's 20 lands at
// 1 + width (market amounts) + 0.2 x width, truncated.
TEST_F(TaxReformUnitHandler, StepWidthFollowsTheUnitCount)
{
    struct Case {
        QStringList files;
        double width;
        int firstReader;
    };
    // 94 / 1 / 3 is 31.3, 94 / 2 / 3 is 15.7 and 94 / 3 / 3 is 10.4, cut to 31, 15 and 10. The
    // first reader then reports 1 + 31 + 6.2 = 38.2, 1 + 15 + 3 = 19 and 1 + 10 + 2 = 13, again
    // without the fraction.
    const Case cases[] = {{{"u1.KCE5"}, 31, 38}, {{"bj2.KCE5"}, 15, 19}, {{"u1.KCE5", "u2.KCE5", "u3.KCE5"}, 10, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(',')).toStdString());
        unzip(QStringLiteral("北京"), c.files);
        confirmBeijing(project->ygzModel());
        const QList<int> progress = calc();
        EXPECT_EQ(width, c.width);
        ASSERT_GE(progress.size(), 2);
        // progress[0] is the opening 1. Copying the market amounts emits no value of its own, so
        // the first reader's is the second in the list.
        EXPECT_EQ(progress[1], c.firstReader);
        project->clear();
        project.reset();
    }
}

TEST_F(TaxReformUnitHandler, MissingUnitFileIsSkippedAndTheNextUnitConverted)
{
    unzip(QStringLiteral("北京"), {QStringLiteral("bj2.KCE5")});
    const KTBModel model = project->ygzModel();
    confirmBeijing(model);
    const QList<int> units = unitIDs(model);
    ASSERT_EQ(units.size(), 2);
    const QString first = dbTable(model, "BidNode").locate(QStringLiteral("BidNodeID"), units[0]).asString(QStringLiteral("NodeFileName"));
    // Removed only after the unzip, so the node and its file name remain in the project while the
    // file behind them is gone.
    ASSERT_TRUE(QFile::remove(first));
    calc();
    EXPECT_EQ(rows(model, "SalesTax", {"BidNodeID"}), QStringList{QString::number(units[1])});
    // Only the second unit's four bill rows; the first leaves nothing behind, not even a partial
    // copy.
    EXPECT_EQ(rows(model, "FBFX_LMMDetail", {"BidNodeID"}).size(), 4);
}

// The manager's signals, received in the test's thread.
struct Signals {
    // Each entry pairs the step that ended with the last progress value seen by then, as in
    // "unzip:100", so one comparison checks both the order of the steps and where their progress
    // stopped.
    QStringList events;
    QList<int> unzipProgress, calcProgress;
};

// Drives the manager through its queued slots and signals, the way a caller in another thread
// would. The test's thread touches project and model only between the steps, while the manager is
// idle.
class TaxReformConversionHeadless : public Suite {
protected:
    void SetUp() override
    {
        Suite::SetUp();
        thread.start();
        // Created without a parent, because Qt does not move an object that has one to another
        // thread.
        manager = new YGZWorkFlowManager;
        manager->moveToThread(&thread);
        // The receiver belongs to the test's thread and the signals are emitted in the manager's,
        // so Qt queues them. The lambdas then run in the test's thread, and the recorded values
        // need no lock.
        QObject::connect(manager, &YGZWorkFlowManager::sig_fileExtractorProgress, &receiver, [this](int v) {
            got.unzipProgress << v;
        });
        QObject::connect(manager, &YGZWorkFlowManager::sig_projAnalysisProgress, &receiver, [this](int v) {
            got.calcProgress << v;
        });
        // Queued events arrive in the order they were emitted, so all progress of the step has
        // been recorded by the time this runs. The value -1 means that there was none.
        QObject::connect(manager, &YGZWorkFlowManager::sig_unzip_finished, &receiver, [this] {
            got.events << QStringLiteral("unzip:%1").arg(got.unzipProgress.isEmpty() ? -1 : got.unzipProgress.last());
        });
        QObject::connect(manager, &YGZWorkFlowManager::sig_calc_finished, &receiver, [this] {
            got.events << QStringLiteral("calc:%1").arg(got.calcProgress.isEmpty() ? -1 : got.calcProgress.last());
        });
    }
    void TearDown() override
    {
        // A queued deleteLater may still be waiting when the loop quits, and then never runs:
        // the manager goes once its thread has ended.
        thread.quit();
        // Qt allows deleting an object from another thread once the object's own thread has
        // finished, so the delete must not move ahead of this wait.
        thread.wait();
        delete manager;
        // Comes last because it clears the project, to which the manager was given a plain
        // pointer.
        Suite::TearDown();
    }
    // Invokes the step queued by name and waits for its end signal.
    void run(const char *slot, void (YGZWorkFlowManager::*finished)())
    {
        QEventLoop loop;
        // Connected before the step is queued, so its end cannot be missed; a signal that comes
        // before exec() waits as an event. The fixture's own connections are older, so the event
        // is recorded before the loop quits.
        QObject::connect(manager, finished, &loop, &QEventLoop::quit);
        // invokeMethod() returns false when no slot of that name can be called. Stopping here
        // matters, since the loop below would otherwise wait for a signal that never comes.
        ASSERT_TRUE(QMetaObject::invokeMethod(manager, slot, Qt::QueuedConnection));
        loop.exec();
    }
    QThread thread;
    // Has no slots of its own; it only ties the connections to the test's thread.
    QObject receiver;
    YGZWorkFlowManager *manager = nullptr;
    Signals got;
};

TEST_F(TaxReformConversionHeadless, UnzipWithoutProjectOnlySignalsItsEnd)
{
    // Both steps must signal their end even with nothing to do, or run() would never return. The
    // -1 entries show that no progress value came before it.
    run("doUnzip", &YGZWorkFlowManager::sig_unzip_finished);
    run("doYGZCalc", &YGZWorkFlowManager::sig_calc_finished);
    EXPECT_EQ(got.events, (QStringList{"unzip:-1", "calc:-1"}));
    EXPECT_TRUE(got.unzipProgress.isEmpty());
    EXPECT_TRUE(got.calcProgress.isEmpty());
}

TEST_F(TaxReformConversionHeadless, BeijingAndShandongFiguresAfterAWholeConversion)
{
    // 北京, two generated units.
    {
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        project = std::make_unique<YGZProject>();
        // A file that is not there is kept with the manager for the result page's message.
        project->setFiles({app.path() + QStringLiteral("/bj2.KCE5"), app.path() + QStringLiteral("/missing.KCE5")});
        project->prepareWorkFolder();
        manager->setProject(project.get());
        run("doUnzip", &YGZWorkFlowManager::sig_unzip_finished);
        // Fatal because element 0 is read next. The missing file does not stop the unzip: the
        // readable one still yields its two units, and progress reaches 100.
        ASSERT_EQ(manager->unreadableFiles().size(), 1);
        EXPECT_EQ(manager->unreadableFiles()[0].first, app.path() + QStringLiteral("/missing.KCE5"));
        const KTBModel model = project->ygzModel();
        // run() has returned, so the manager is idle between its two steps and the model can be
        // written from this thread, just as the confirmation page's entries come in between.
        confirmBeijing(model);
        run("doYGZCalc", &YGZWorkFlowManager::sig_calc_finished);
        EXPECT_EQ(got.events, (QStringList{"unzip:100", "calc:99"}));
        EXPECT_EQ(got.calcProgress.first(), 1);
        const QList<int> units = unitIDs(model);
        ASSERT_EQ(units.size(), 2);

        // The figures are checked on a copy that has been saved and loaded again, so they must
        // survive the file format as well as the calculation.
        const QString saved = project->workFolder() + QStringLiteral("/saved.KTB");
        KTBModelPersistent(model).saveAs(saved, ffBinary1);
        KTBModel back;
        ASSERT_TRUE(loadModelFile(back, saved, false));
        // Unit 1: labour 1000, the deductible M1 2500 (VAT 2000 at 25 %); the tax 3.41 % of
        // 3500 = 119.35, which the total reads: 3500 + 119.35 = 3619.35; VAT 9 % of 3000.
        EXPECT_EQ(amounts(back, units[0], 0),
                  (QStringList{"RGF=1000", "CLF=2500", "ZJF=3500", "SJ=" + QString::number(3500 * 3.41 / 100, 'g', 15), "HJ=3619.35"}));
        // CLF is the deductible M1 without its tax, 2500 / 1.25 = 2000; with the labour that is
        // 3000, and 9 % of it gives XX.
        EXPECT_EQ(amounts(back, units[0], 1), (QStringList{"RGF=1000", "CLF=2000", "ZJF=3000", "XX=270", "HJ=3270"}));
        const KTBRecord sales = dbTable(back, "SalesTax").locate(QStringLiteral("BidNodeID"), units[0]);
        EXPECT_NEAR(sales.asFloat(QStringLiteral("Amount")), 3619.35, 1e-9);
        const KTBRecord added = dbTable(back, "AddedTax").locate(QStringLiteral("BidNodeID"), units[0]);
        EXPECT_EQ(added.asFloat(QStringLiteral("Tax")), 270);
        EXPECT_EQ(added.asFloat(QStringLiteral("OverheadRate")), 8);
        // M3 is not deductible: 300 per unit in bills, 50 in measures, without its 13 %.
        EXPECT_EQ(rows(back, "InputAnalysisNoDeductible", {"Code", "CLLY", "Amount_Sales"}), (QStringList{"M3;0;600", "M3;1;100"}));
        const KTBRecord first = dbTable(back, "InputAnalysisNoDeductible").records(0);
        // Its rate, read in single precision, divides by its own digits: 600 / 1.13, not by
        // 1.129999995.
        EXPECT_EQ(first.asFloat(QStringLiteral("Amount_Added")), 600 / 1.13);
        // The file that could not be read is listed in unreadableFiles() only and does not count
        // as a failed unit.
        EXPECT_EQ(messages(manager->failedUnits()), QStringList());
        project->clear();
        project.reset();
    }
    // 山东, the kit's bid file, one unit's step raising: it is listed, the other converts.
    {
        // Drops the events and progress of the first half, which would otherwise precede those of
        // this conversion in the lists compared below.
        got = Signals();
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("山东"));
        project = std::make_unique<YGZProject>();
        // A fixture of the kit, not a generated file, so its units keep their own resources and
        // the amounts differ from the first half: M3 counts 1130 here. The file name has no say in
        // the province; the map entry above decides it.
        project->setFiles({QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5")});
        project->prepareWorkFolder();
        manager->setProject(project.get());
        run("doUnzip", &YGZWorkFlowManager::sig_unzip_finished);
        const KTBModel model = project->ygzModel();
        const QList<int> units = unitIDs(model);
        ASSERT_EQ(units.size(), 2);
        // The hook is called during the calculation in the manager's thread, so it captures the
        // unit's ID by value and is set before the step is queued.
        YProjectHandler::setStepHook([failing = units[1]](const QString &step, int unit) {
            if (unit == failing && step == QLatin1String("summary"))
                throw std::runtime_error("the engine refused the unit");
        });
        run("doYGZCalc", &YGZWorkFlowManager::sig_calc_finished);
        // The exception stays within its unit: the calculation still runs to 99 and signals its
        // end.
        EXPECT_EQ(got.events, (QStringList{"unzip:100", "calc:99"}));
        // Listed by its name in the user's words, and shown nowhere as if it were computed: its node
        // and its lines are gone.
        EXPECT_EQ(messages(manager->failedUnits()),
                  QStringList{QString::number(units[1]) + QStringLiteral(":装饰工程：计算中出错（详情已写入日志）：请确认计价文件完整后重新计算")});
        // The other unit's node must remain, and with it the figures checked below.
        EXPECT_EQ(unitIDs(model), QList<int>{units[0]});
        EXPECT_EQ(amounts(model, units[1], 0), QStringList());
        EXPECT_EQ(amounts(model, units[1], 1), QStringList());
        // FBFXHJ: the resources' market amounts 1000 + 2500 + 1130 + 1170 + 9999. The getter runs
        // unlinked here, so neither the alias nor the script command's RGF exist: B and RGF are 0,
        // C is 10 % of 0 + 人工费 1000; the total.
        EXPECT_EQ(amounts(model, units[0], 0), (QStringList{"A=15799", "B=0", "RGF=0", "C=100", "D=15899"}));
        // Half of 15799; 9 % of it doubled by the rule; the total reads the doubled value.
        const double t = 7899.5 * 0.09 * 100 / 100 * 2;
        // A is 50 % of 15799 = 7899.5. T is 9 % of that, 710.955, and the ScriptReplace rule for
        // "zzs.FY" doubles it to 1421.91. S adds 1 and gives 1422.91; had it been computed before
        // the rule was applied, it would be 711.955.
        EXPECT_EQ(amounts(model, units[0], 1),
                  (QStringList{"A=7899.5", "T=" + QString::number(t, 'g', 15), "S=" + QString::number(t + 1, 'g', 15)}));
        // The result tabs find the macro file of each unit under its ID.
        EXPECT_TRUE(QFile::exists(project->value(units[0])));
    }
}

} // namespace yprojecthandler_test

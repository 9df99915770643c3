// The kit's Beijing bid file converted twice, once as a 北京 project and once as a 山东 project: the
// pricing-file handler and readers, the fee-file loaders, the real table-macro tool over the unit
// model, the alias step and both summaries; the conversion model saved and read back, and its fee
// lines and write-back fields against figures worked by hand.
#include "core/yfilehandler.h"
#include "core/ygzdatagetter.h"
#include "core/ygzfyloader.h"
#include "core/ygzkcereader.h"
#include "core/ygzkcezzsreader.h"
#include "core/ygzproject.h"
#include "core/ygzsummary.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "result/ygzmodelreaders.h"
#include "ygzprojecttestsupport.h"
#include <QFileInfo>
#include <memory>
#include <gtest/gtest.h>

namespace ygzsummaryendtoend_test {

// Runs one bid file through the whole conversion under two provinces and compares the saved fee
// lines with figures worked by hand. The JSON constants and the function that joins them describe
// a small configuration folder for each province. A per-province state object then passes through
// loading, reading and fee-file steps, next the macro step, then the province's summaries, and
// last a save and reload from which the amounts are checked. The steps share the project's model,
// so their order matters. The project-to-province map and the application folder are process-wide,
// and are set before the conversions and reset at the end.
const char *const kFee = R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [%1]}]}]})";

// The columns leave out the key ScriptCommandID, so the row starts at isValid. The command is for
// cost code RGF with RateType 0, the side read by the first list of expected amounts. Both
// provinces receive this same table.
const char *const kScripts = R"({"databases": [{"name": "DB", "tables": [
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "isValid", "type": "boolean"},
    {"name": "SQLScript", "type": "text"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "FieldName", "type": "string"}, {"name": "Value", "type": "text"}, {"name": "RateType", "type": "integer"}],
   "columns": ["isValid", "SQLScript", "CostCode", "FieldName", "Value", "RateType"],
   "rows": [[true, "select BQMarketAmount from Resource where Code = 'R1'", "RGF", "Amount", "", 0]]}]}]})";

// Builds the complete folder description: seven models and the paths they are written to. Fee
// lines name their inputs by CostCode in BaseAmount, so renaming a code means changing the
// formulas that use it and the expected lists in the test.
QString folders()
{
    // The constant is a narrow string holding Chinese field values, so it must be decoded as
    // UTF-8. Its single %1 takes the rows; arg returns a new string, so one template serves all
    // four fee files.
    const QString fee = QString::fromUtf8(kFee);
    // The five texts go in through one arg call, which replaces all markers in a single pass and
    // never rescans inserted text. The ScriptReplace row supplies no Value_Old although its script
    // doubles that column, so the old value has to come from the conversion itself.
    return QStringLiteral(R"({"models": {
 "bjyys": %1, "bjzzs": %2, "sdyys": %3, "sdzzs": %4, "scripts": %5,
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
   "rows": [["T", "zzs.FY", "select Value_Old * 2 as V from ScriptReplace where CostCode = 'T'"]]}]}]}},
 "outputs": [{"path": "Beijing/yys_1.FY", "model": "bjyys"}, {"path": "Beijing/zzs_1_qtcs_=0.FY", "model": "bjzzs"},
             {"path": "Beijing/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "Shandong/yys.FY", "model": "sdyys"}, {"path": "Shandong/zzs.FY", "model": "sdzzs"},
             {"path": "Shandong/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "Shandong/RegionalSpecial.KTB", "model": "sdrs"}]})")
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
             QString::fromUtf8(kScripts));
}

KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

// Adds one record from column-value pairs. The model is passed as const, yet the append is meant
// to reach it: the table object refers to the model's data instead of holding a separate copy.
void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

// One conversion of the kit's bid file as a project of the province; its first unit project.
struct Conversion {
    // Members are destroyed in reverse order of declaration, so the project, being first, outlives
    // both models at the end of a scope.
    std::unique_ptr<YGZProject> project;
    KTBModel model;
    // -1 means that no unit has been found; the search loop stops on it and the assertion after
    // the loop tests it.
    int unit = -1;
    // The unit's own pricing data, loaded from the file named in its BidNode row and kept apart
    // from the conversion model.
    KTBModel business;
};

// Takes a fresh state up to the point where fee lines are loaded: import the file, pick a unit,
// add the rows the readers need, read, then load fees. It returns void because the ASSERT macros
// need that.
void handle(Conversion &run, const QString &province)
{
    // Must come before the file is handled. The second conversion uses the same key with the other
    // province, which is how one bid file becomes a project of each.
    g_mapProjCity.insert(QStringLiteral("bj"), province);
    run.project = std::make_unique<YGZProject>();
    run.project->setFiles({QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5")});
    run.project->prepareWorkFolder();
    {
        // The inner block ends the handler's life before the model is taken from the project.
        YFileHandler handler(run.project.get());
        handler.handleFiles(run.project->files());
        EXPECT_TRUE(handler.unreadableFiles().isEmpty());
    }
    // The readers and loaders below are given only the project, while the checks look at this
    // model, so both must refer to the same data.
    run.model = run.project->ygzModel();
    const KTBTable nodes = dbTable(run.model, "BidNode");
    // Stops at the first node with NodeType 2; later units in the file are not examined.
    for (int i = 0; i < nodes.recordCount() && run.unit == -1; ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            run.unit = nodes.records(i).asInteger(QStringLiteral("BidNodeID"));
    ASSERT_NE(run.unit, -1);
    ASSERT_TRUE(loadModelFile(run.business, nodes.locate(QStringLiteral("BidNodeID"), run.unit).asString(QStringLiteral("NodeFileName")), true));
    // What the unit-project step copies before the readers run, and the basis a rate condition gives.
    for (const auto &row : std::initializer_list<QVariantMap>{
             {{"CostTypeID", 1}, {"DBItemID", 100}, {"Code", "R1"}, {"Description", "人工"}, {"MarketAmount", 1000.0}},
             {{"CostTypeID", 2}, {"DBItemID", 101}, {"Code", "M1"}, {"Description", "钢筋"}, {"MarketAmount", 2500.0}}}) {
        // Elements of an initializer list are const, so each row is copied before the unit and
        // DBID values common to both are added.
        QVariantMap values = row;
        values.insert(QStringLiteral("BidNodeID"), run.unit);
        values.insert(QStringLiteral("DBID"), 1);
        addRow(run.model, "FBFX_LMMDetail", values);
    }
    // Ties to resource M1 through DBID 1 and DBItemID 101. The 0.25 rate takes its 2500 down to
    // 2500 / 1.25 = 2000 on the VAT side, while the other side keeps 2500.
    addRow(run.model, "CostRateDeductible", {{"DBID", 1}, {"DBItemID", 101}, {"Code", "M1"}, {"Rate", 0.25}, {"IsDeductible", true}});
    // Set before the readers run, along with the rows above; the record returned by locate writes
    // through to the model.
    nodes.locate(QStringLiteral("BidNodeID"), run.unit).setAsInteger(QStringLiteral("JFJS"), 1);
    YGZKCEYYSReader yys;
    yys.setProject(run.project.get());
    yys.setBusinessModel(run.business);
    yys.setBidNodeID(run.unit);
    yys.read();
    YGZ::YGZKCEZZSReader zzs;
    zzs.setProject(run.project.get());
    zzs.setBusinessModel(run.business);
    zzs.setBidNodeID(run.unit);
    zzs.read();

    // Runs after both readers. Each loader gets its unit, project and unit model before load, and
    // is deleted in the same pass that uses it.
    for (YGZ::YGZFYLoader *loader : std::initializer_list<YGZ::YGZFYLoader *>{new YGZ::YGZYYSFYLoader, new YGZ::YGZZZSFYLoader}) {
        loader->setBidNodeID(run.unit);
        loader->setProject(run.project.get());
        loader->setUnitModel(run.business);
        loader->load();
        delete loader;
    }
}

// The macro file of the unit through the real tool, with the aliases added.
QString macroValues(Conversion &run)
{
    YGZ::YGZDataGetter getter;
    getter.setProject(run.project.get());
    getter.setBidNodeID(run.unit);
    const QString unitFile =
        dbTable(run.model, "BidNode").locate(QStringLiteral("BidNodeID"), run.unit).asString(QStringLiteral("NodeFileName"));
    const QString macros = getter.getData(readProvinceConfigFolder(run.model), unitFile);
    EXPECT_EQ(getter.error(), QString());
    EXPECT_TRUE(QFileInfo(macros).isFile()) << macros.toStdString();
    YGZ::YGZMacroAlias alias;
    // The alias step is pointed at the file the tool has just produced, so it can only follow
    // getData. Without it, a formula written with 分部分项合计 would have no such macro to read.
    alias.setMacroFile(macros);
    alias.setProject(run.project.get());
    alias.exec();
    return macros;
}

// The conversion model saved and read back through the wrapper library.
KTBModel savedAndReadBack(Conversion &run)
{
    const QString saved = run.project->workFolder() + QStringLiteral("/saved.KTB");
    KTBModelPersistent(run.model).saveAs(saved, ffBinary1);
    KTBModel back;
    EXPECT_TRUE(loadModelFile(back, saved, false));
    return back;
}

// "code=Amount" of the unit's lines of one side.
QStringList amounts(const KTBModel &model, int unit, int rateType)
{
    QStringList out;
    const KTBTable t = dbTable(model, "Summary");
    for (int i = 0; i < t.recordCount(); ++i) {
        const KTBRecord r = t.records(i);
        if (r.asInteger(QStringLiteral("BidNodeID")) == unit && r.asInteger(QStringLiteral("RateType")) == rateType)
            out << r.asString(QStringLiteral("CostCode")) + QLatin1Char('=') + QString::number(r.asFloat(QStringLiteral("Amount")), 'g', 15);
    }
    return out;
}

TEST(TaxReformSummariesEndToEnd, BeijingAndShandongFeeLinesEqualTheHandWorkedFigures)
{
    ygzprojecttest::setUpProcess();
    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.isValid()) << app.error().toStdString();
    ASSERT_TRUE(app.write(folders())) << app.error().toStdString();
    ASSERT_TRUE(app.addLedgerTally({QStringLiteral("Beijing"), QStringLiteral("Shandong")})) << app.error().toStdString();
    // The configuration must be on disk and this path set before a project is handled, because the
    // province folder is resolved beneath it.
    YGZProject::setApplicationFolder(app.path());

    // 北京: template summaries over the fields the readers filled.
    {
        Conversion run;
        handle(run, QStringLiteral("北京"));
        // Shows that the province mapping took effect before any figures are compared.
        ASSERT_EQ(run.project->provinceConfigFolder(), app.path() + QStringLiteral("/Beijing/"));
        // The first entry matches SequenceNo in the fee rows, not CostCode, hence the lower-case
        // codes and the z prefix that keeps the two sides apart. The rows must exist before
        // loadTemplate: labour and material lines have no formula, and the tax and total fields
        // named here are checked after the run.
        for (const auto &entry : std::initializer_list<std::array<const char *, 3>>{
                 {"rgf", "SalesTax", "LaborAmount_Fbfx"}, {"clf", "SalesTax", "MaterialAmount_Fbfx_Deductible"},
                 {"sj", "SalesTax", "Tax"}, {"hj", "SalesTax", "Amount"}, {"zrgf", "AddedTax", "LaborAmount_Fbfx"},
                 {"zclf", "AddedTax", "MaterialAmount_Fbfx_Deductible"}, {"zxx", "AddedTax", "Tax"}, {"zhj", "AddedTax", "Amount"}})
            addRow(run.model, "CostTypeDict", {{"CostCode", entry[0]}, {"TableName", entry[1]}, {"FieldName", entry[2]}});
        macroValues(run);
        YGZ::YGZSummaryYYS yys;
        yys.setProject(run.project.get());
        yys.setBusinessModel(run.business);
        yys.setBidNodeID(run.unit);
        yys.loadTemplate();
        YGZ::YGZSummaryZZS zzs;
        zzs.setProject(run.project.get());
        zzs.setBusinessModel(run.business);
        zzs.setBidNodeID(run.unit);
        zzs.loadTemplate();

        // Saved only after both summaries, so one reloaded model holds both sides.
        const KTBModel back = savedAndReadBack(run);
        // Labour 1000 and material 2500 (VAT 2000, its rate 25 %); the tax 3.41 % of 3500 =
        // 119.35, which the total reads: 3500 + 119.35 = 3619.35; VAT: 9 % of 3000, the total reads 270.
        EXPECT_EQ(amounts(back, run.unit, 0),
                  (QStringList{"RGF=1000", "CLF=2500", "ZJF=3500", "SJ=" + QString::number(3500 * 3.41 / 100, 'g', 15), "HJ=3619.35"}));
        EXPECT_EQ(amounts(back, run.unit, 1), (QStringList{"RGF=1000", "CLF=2000", "ZJF=3000", "XX=270", "HJ=3270"}));
        const KTBRecord sales = dbTable(back, "SalesTax").locate(QStringLiteral("BidNodeID"), run.unit);
        EXPECT_DOUBLE_EQ(sales.asFloat(QStringLiteral("Tax")), 119.35);
        // A small tolerance is used because this total is a floating-point sum; the VAT figures
        // below are whole numbers and are compared exactly.
        EXPECT_NEAR(sales.asFloat(QStringLiteral("Amount")), 3619.35, 1e-9);
        const KTBRecord added = dbTable(back, "AddedTax").locate(QStringLiteral("BidNodeID"), run.unit);
        EXPECT_EQ(added.asFloat(QStringLiteral("Tax")), 270);
        EXPECT_EQ(added.asFloat(QStringLiteral("Amount")), 3270);
        const KTBRecord node = dbTable(back, "BidNode").locate(QStringLiteral("BidNodeID"), run.unit);
        EXPECT_EQ(node.asString(QStringLiteral("FYFileName_ZZS")), app.path() + QStringLiteral("/Beijing/zzs_1_qtcs_=0.FY"));
        // Lets go of the test's own hold on the model before the project is cleared, and only
        // after every check on this province is done.
        run.model = KTBModel();
        run.project->clear();
    }

    // 山东: the loaders' fee lines, the tool's macros and script value, the alias, the readers.
    {
        Conversion run;
        handle(run, QStringLiteral("山东"));
        ASSERT_EQ(run.project->provinceConfigFolder(), app.path() + QStringLiteral("/Shandong/"));
        macroValues(run);
        for (YGZ::YGZSummaryReader *reader :
             std::initializer_list<YGZ::YGZSummaryReader *>{new YGZ::YGZSummaryYYSReader, new YGZ::YGZSummaryZZSReader}) {
            // The name is derived from the same NodeFileName that macroValues gave the tool, so
            // the readers open the file already extended with aliases.
            reader->setFeeFile(YGZ::YGZDataGetter::macroFileName(
                dbTable(run.model, "BidNode").locate(QStringLiteral("BidNodeID"), run.unit).asString(QStringLiteral("NodeFileName"))));
            reader->setProject(run.project.get());
            reader->setBusinessModel(run.business);
            reader->setBidNodeID(run.unit);
            reader->calculate();
            delete reader;
        }
        const KTBModel back = savedAndReadBack(run);
        // FBFXHJ: the resources' market amounts 1000 + 2500 + 1130 + 1170 + 9999; its alias twice;
        // RGF 1000 from the script command and 人工费 1000 from its macro, 10 %; the total.
        EXPECT_EQ(amounts(back, run.unit, 0), (QStringList{"A=15799", "B=31598", "RGF=1000", "C=200", "D=47597"}));
        // Half of 15799; 9 % of it doubled by the rule; the total reads the doubled value.
        const double t = 7899.5 * 0.09 * 100 / 100 * 2;
        // A = 15799 * 50 / 100 = 7899.5; T = 7899.5 * 0.09 = 710.955, doubled to 1421.91; S =
        // 1422.91. S would be 711.955 if the replacement ran after the total was worked out.
        EXPECT_EQ(amounts(back, run.unit, 1),
                  (QStringList{"A=7899.5", "T=" + QString::number(t, 'g', 15), "S=" + QString::number(t + 1, 'g', 15)}));
        EXPECT_TRUE(run.project->unitMessages().isEmpty());
        run.model = KTBModel();
        run.project->clear();
    }
    // Undoes the process-wide settings so that later tests in the same run do not inherit this
    // project's province or folder.
    g_mapProjCity.remove(QStringLiteral("bj"));
    YGZProject::setApplicationFolder(QString());
}

} // namespace ygzsummaryendtoend_test

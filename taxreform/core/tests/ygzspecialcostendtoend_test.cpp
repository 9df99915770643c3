// The kit's Beijing bid file converted as a 山东 and as a 黑龙江 project through the regional rules:
// the pricing-file handler, the fee-file loaders, the gross rates (黑龙江), the business tables
// copied and preprocessed, the special cost, the mapping to the VAT lines and the non-deductible
// import; the conversion model saved and read back, against figures worked by hand.
#include "kbyhand.h"
#include "core/yfilehandler.h"
#include "core/ygzbkdkimport.h"
#include "core/ygzdataexchange.h"
#include "core/ygzfyloader.h"
#include "core/ygzgrossratecommander.h"
#include "core/ygzproject.h"
#include "core/ygzspecialcost.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <memory>
#include <gtest/gtest.h>

namespace ygzspecialcostendtoend_test {

const char *const kFee = R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string"}, {"name": "CostCode", "type": "string"},
   {"name": "Description", "type": "string", "unicode": true}, {"name": "BaseAmount", "type": "string"},
   {"name": "GrossRateTypeID", "type": "integer"}, {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string"},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [%1]}]}]})";

// The rule tables of a province: %1 its name, %2 the script store rows, %3 the script commands,
// %4 further tables.
const char *const kRules = R"({"databases": [{"name": "DB", "tables": [
  {"name": "TradeSummaryTemplate", "fields": [{"name": "TradeSummaryTemplateID", "kind": "key"},
    {"name": "Province", "type": "string", "unicode": true}, {"name": "ModelType", "type": "integer"},
    {"name": "DBID", "type": "integer"}, {"name": "TradeID", "type": "integer"},
    {"name": "YysFYFileName", "type": "string"}, {"name": "ZssFYFileName", "type": "string"}],
   "columns": ["Province", "ModelType", "DBID", "TradeID", "YysFYFileName", "ZssFYFileName"], "rows": [["%1", 0, 0, 0, "yys.FY", "zzs.FY"]]},
  {"name": "ScriptStore", "fields": [{"name": "ScriptStoreID", "kind": "key"}, {"name": "LoadScript", "type": "text"},
    {"name": "FieldName", "type": "string"}, {"name": "DataSource", "type": "integer"}, {"name": "TableName", "type": "string"}],
   "columns": ["ScriptStoreID", "LoadScript", "FieldName", "DataSource", "TableName"], "rows": [%2]},
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "FYFileName", "type": "string"},
    {"name": "CostCode", "type": "string"}, {"name": "ScriptStoreID", "kind": "foreign", "master": "ScriptStore"}],
   "columns": ["FYFileName", "CostCode", "ScriptStoreID"], "rows": [%3]},
  {"name": "DataExchange", "fields": [{"name": "DataExchangeID", "kind": "key"}, {"name": "YysFYFileName", "type": "string"},
    {"name": "ZzsFYFileName", "type": "string"}, {"name": "YysCostCode", "type": "string"}, {"name": "ZzsCostCode", "type": "string"}],
   "columns": ["YysFYFileName", "ZzsFYFileName", "YysCostCode", "ZzsCostCode"], "rows": [["yys.FY", "zzs.FY", "RGF", "ZRGF"]]},
  {"name": "SpecialScript", "fields": [{"name": "SpecialScriptID", "kind": "key"}, {"name": "Code", "type": "string"},
    {"name": "TableName", "type": "string"}, {"name": "Script", "type": "text"}],
   "columns": ["Code", "TableName", "Script"],
   "rows": [["Bkdk", "Resource", "select CostTypeID, ResourceID, Code, Code as Name, BQMarketAmount, MeasureMarketAmount, BudgetRate from Resource where CostTypeID = 4"]]}
  %4]}]})";

QString folders()
{
    const QString fee = QString::fromUtf8(kFee), rules = QString::fromUtf8(kRules);
    const QString shandong = rules.arg(
        QStringLiteral("山东"),
        QStringLiteral(R"([1, "select BQMarketAmount from Resource where Code = 'M1'", "Amount", 1, "Resource"],
                          [2, "select Rate from Rates where Name = 'gf'", "CostRatio", 1, ""])"),
        QStringLiteral(R"(["yys.FY", "RGF", 1], ["yys.FY", "GF", 2])"),
        QStringLiteral(R"(,
  {"name": "Rates", "fields": [{"name": "RatesID", "kind": "key"}, {"name": "Name", "type": "string"}, {"name": "Rate", "type": "double"}],
   "columns": ["Name", "Rate"], "rows": [["gf", 3.5]]},
  {"name": "ScriptPreprocess", "fields": [{"name": "ScriptPreprocessID", "kind": "key"}, {"name": "TableName", "type": "string"},
    {"name": "PreprocessFlag", "type": "integer"}, {"name": "Script", "type": "text"}],
   "columns": ["TableName", "PreprocessFlag", "Script"],
   "rows": [["", 2, "update Resource set BQMarketAmount = BQMarketAmount * 2 where Code = 'M1'"]]},
  {"name": "SpecialDataCalc", "fields": [{"name": "SpecialDataCalcID", "kind": "key"}, {"name": "FYFileName", "type": "string"},
    {"name": "ExecSQL", "type": "text"}, {"name": "DataSource", "type": "integer"}, {"name": "CostCode", "type": "string"},
    {"name": "TableName", "type": "string"}],
   "columns": ["FYFileName", "ExecSQL", "DataSource", "CostCode", "TableName"],
   "rows": [["zzs.FY", "select BQMarketAmount from Resource where Code = 'J1'", 0, "JX", ""]]},
  {"name": "RateInfo", "fields": [{"name": "RateInfoID", "kind": "key"}, {"name": "RateCode", "type": "string"},
    {"name": "CostCodeYYS", "type": "string"}, {"name": "CostCodeZZS", "type": "string"}],
   "columns": ["RateCode", "CostCodeYYS", "CostCodeZZS"], "rows": [["r1", "SJ", "SJ"]]},
  {"name": "ZZSUpdate", "fields": [{"name": "ZZSUpdateKey", "kind": "key"}, {"name": "ZZSUpdateID", "type": "integer"},
    {"name": "YysFYFileName", "type": "string"}, {"name": "ZzsFYFileName", "type": "string"},
    {"name": "YysCostCode", "type": "string"}, {"name": "ZzsCostCode", "type": "string"},
    {"name": "GXHZZS", "type": "double"}, {"name": "YYS", "type": "double"}],
   "columns": ["ZZSUpdateID", "YysFYFileName", "ZzsFYFileName", "YysCostCode", "ZzsCostCode", "GXHZZS"],
   "rows": [[1, "yys.FY", "zzs.FY", "RGF", "ZGF", 0.0]]})"));
    const QString heilongjiang = rules.arg(
        QStringLiteral("黑龙江"),
        QStringLiteral(R"([1, "select CostRatio from GrossRate where Code = 'jxfxf'", "CostRatio", 1, "Resource"],
                          [2, "select BQMarketAmount from Resource where Code = 'R1'", "Amount", 1, ""])"),
        QStringLiteral(R"(["yys.FY", "FX", 1], ["yys.FY", "RGF", 2])"),
        QStringLiteral(R"(,
  {"name": "GrossRate", "fields": [{"name": "GrossRateID", "kind": "key"}, {"name": "GrossRateTempletID", "type": "integer"},
    {"name": "Code", "type": "string"}, {"name": "Description", "type": "string", "unicode": true}, {"name": "CostRatio", "type": "double"}]})"));
    return QStringLiteral(R"({"models": {"sdyys": %1, "sdzzs": %2, "sdrs": %3, "hljyys": %4, "hljzzs": %5, "hljrs": %6},
 "outputs": [{"path": "Shandong/yys.FY", "model": "sdyys"}, {"path": "Shandong/zzs.FY", "model": "sdzzs"},
             {"path": "Shandong/RegionalSpecial.KTB", "model": "sdrs"},
             {"path": "Heilongjiang/yys.FY", "model": "hljyys"}, {"path": "Heilongjiang/zzs.FY", "model": "hljzzs"},
             {"path": "Heilongjiang/RegionalSpecial.KTB", "model": "hljrs"}]})")
        .arg(fee.arg(QStringLiteral(R"([1, "1", "RGF", "人工费", "", 1, null, "", false], [2, "2", "GF", "规费", "RGF", 1, null, "", false],
                                       [3, "3", "SJ", "税金", "", 1, null, "", false])")),
             fee.arg(QStringLiteral(R"([1, "1", "ZRGF", "人工费", "", 1, null, "", false], [2, "2", "ZGF", "规费", "ZRGF", 1, null, "", false],
                                       [3, "3", "SJ", "税金", "", 1, null, "", false], [4, "4", "JX", "机械", "", 1, null, "", false])")),
             shandong,
             fee.arg(QStringLiteral(R"([1, "1", "RGF", "人工费", "", 1, null, "", false], [2, "2", "FX", "风险费", "", 1, null, "", false])")),
             fee.arg(QStringLiteral(R"([1, "1", "ZRGF", "人工费", "", 1, null, "", false])")), heilongjiang);
}

KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

struct Conversion {
    std::unique_ptr<YGZProject> project;
    KTBModel model;
    KTBModel business;
    int unit = -1;
};

// Handles the bid file as a project of the province and runs its first unit through the rules.
void convert(Conversion &c, const QString &province)
{
    g_mapProjCity.insert(QStringLiteral("bj"), province);
    c.project = std::make_unique<YGZProject>();
    c.project->setFiles({QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5")});
    c.project->prepareWorkFolder();
    {
        YFileHandler handler(c.project.get());
        handler.handleFiles(c.project->files());
    }
    c.model = c.project->ygzModel();
    ASSERT_FALSE(c.project->regionalSpecialModel().isNull());
    const KTBTable nodes = dbTable(c.model, "BidNode");
    for (int i = 0; i < nodes.recordCount() && c.unit == -1; ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            c.unit = nodes.records(i).asInteger(QStringLiteral("BidNodeID"));
    ASSERT_NE(c.unit, -1);
    ASSERT_TRUE(loadModelFile(c.business, nodes.locate(QStringLiteral("BidNodeID"), c.unit).asString(QStringLiteral("NodeFileName")), true));
    // What the confirmation page writes: the unit's rates.
    KTBRecord rate = dbTable(c.model, "ProjectRate").newRecord();
    rate.setAsInteger(QStringLiteral("BidNodeID"), c.unit);
    rate.setAsString(QStringLiteral("RateCode"), QStringLiteral("r1"));
    rate.setAsFloat(QStringLiteral("RateYYS"), 3.41);
    rate.setAsFloat(QStringLiteral("RateZZS"), 9);
    dbTable(c.model, "ProjectRate").append(rate);

    for (YGZ::YGZFYLoader *loader : std::initializer_list<YGZ::YGZFYLoader *>{new YGZ::YGZYYSFYLoader, new YGZ::YGZZZSFYLoader}) {
        loader->setBidNodeID(c.unit);
        loader->setProject(c.project.get());
        loader->setUnitModel(c.business);
        loader->load();
        delete loader;
    }
    if (c.project->provinceIndex() == 6) {
        YGZ::YGZGrossRateCommander commander;
        commander.setUnitModel(c.business);
        commander.setProject(c.project.get());
        commander.setBidNodeID(c.unit);
        commander.run();
    }
    YGZ::YGZSpecialCost cost;
    cost.setBusinessModel(c.business);
    cost.setProject(c.project.get());
    cost.setBidNodeID(c.unit);
    cost.calc();
    YGZ::YGZDataExchange exchange;
    exchange.setBidNodeID(c.unit);
    exchange.setProject(c.project.get());
    exchange.exec();
    YGZ::ZZSUpdate update;
    update.setBidNodeID(c.unit);
    update.setProject(c.project.get());
    update.exec();
    YGZBkdkImport import;
    import.setModel(c.business);
    import.setProject(c.project.get());
    import.exec();
}

// The conversion model saved and read back through the wrapper library: "code/rate type =
// Amount|BaseAmount|CostRatio" of the unit's lines and the non-deductible rows.
void readBack(Conversion &c, QStringList &lines, QStringList &inputs)
{
    const QString saved = c.project->workFolder() + QStringLiteral("/saved.KTB");
    KTBModelPersistent(c.model).saveAs(saved, ffBinary1);
    KTBModel back;
    ASSERT_TRUE(loadModelFile(back, saved, false));
    const KTBTable summary = dbTable(back, "Summary");
    for (int i = 0; i < summary.recordCount(); ++i) {
        const KTBRecord r = summary.records(i);
        if (r.asInteger(QStringLiteral("BidNodeID")) != c.unit)
            continue;
        lines << QStringLiteral("%1/%2=%3|%4|%5")
                     .arg(r.asString(QStringLiteral("CostCode")))
                     .arg(r.asInteger(QStringLiteral("RateType")))
                     .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount"))))
                     .arg(r.asString(QStringLiteral("BaseAmount")))
                     .arg(r.isNull(QStringLiteral("CostRatio")) ? QStringLiteral("null")
                                                                : QString::number(r.asFloat(QStringLiteral("CostRatio")), 'g', 9));
    }
    const KTBTable rows = dbTable(back, "InputAnalysisNoDeductible");
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord r = rows.records(i);
        inputs << QStringLiteral("%1/%2/%3 %4 %5 %6")
                      .arg(r.asInteger(QStringLiteral("DBID")))
                      .arg(r.asInteger(QStringLiteral("DBItemID")))
                      .arg(r.asString(QStringLiteral("Code")))
                      .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount_Sales"))))
                      .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount_Added"))))
                      .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Rate"))));
    }
}

TEST(TaxReformSpecialCostEndToEnd, ShandongAndHeilongjiangRulesGiveTheHandWorkedLines)
{
    ygzprojecttest::setUpProcess();
    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.isValid()) << app.error().toStdString();
    ASSERT_TRUE(app.write(folders())) << app.error().toStdString();
    YGZProject::setApplicationFolder(app.path());

    {
        Conversion c;
        convert(c, QStringLiteral("山东"));
        QStringList lines, inputs;
        readBack(c, lines, inputs);
        // RGF: M1's market amount 2500, doubled by the preprocessing; GF's ratio from the rule
        // table; SJ the confirmed rates (read in single precision, by their own digits: 3.41, not
        // 3.41000009); JX the pricing file's J1; ZRGF the business-tax RGF; ZGF emptied by the update.
        EXPECT_EQ(lines, (QStringList{"RGF/0=5000||null", "GF/0=0|RGF|3.5", "SJ/0=0||3.41", "ZRGF/1=5000||null", "ZGF/1=0||null",
                                      "SJ/1=0||9", "JX/1=1170||null"}));
        // M2 (cost type 4, the third resource, keys counted from 0): its market amount 1130 and budget
        // rate 20.
        EXPECT_EQ(inputs, (QStringList{"4/2/M2 1130 0 20"}));
        const KTBTable updates = dbTable(c.project->regionalSpecialModel(), "ZZSUpdate");
        EXPECT_EQ(updates.records(0).asFloat(QStringLiteral("YYS")), 5000);
        c.model = KTBModel();
        c.project->clear();
    }
    {
        Conversion c;
        convert(c, QStringLiteral("黑龙江"));
        QStringList lines, inputs;
        readBack(c, lines, inputs);
        // FX: the machinery risk fee of template 7 (template 100 is never copied); RGF R1's 1000.
        EXPECT_EQ(lines, (QStringList{"RGF/0=1000||null", "FX/0=0||1.5", "ZRGF/1=1000||null"}));
        EXPECT_EQ(inputs, (QStringList{"4/2/M2 1130 0 20"}));
        const KTBTable rates = dbTable(c.project->regionalSpecialModel(), "GrossRate");
        ASSERT_EQ(rates.recordCount(), 2);
        EXPECT_EQ(rates.records(0).asString(QStringLiteral("Code")), QStringLiteral("clfxf"));
        EXPECT_EQ(rates.records(0).asFloat(QStringLiteral("CostRatio")), 2.5);
        c.model = KTBModel();
        c.project->clear();
    }
    g_mapProjCity.remove(QStringLiteral("bj"));
    YGZProject::setApplicationFolder(QString());
}

} // namespace ygzspecialcostendtoend_test

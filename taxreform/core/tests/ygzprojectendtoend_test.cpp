// A conversion project from start to clear: an application folder with the engine, the template
// and a province whose configuration library unpacks its files; a project for a generated pricing
// file; the province configuration found through the template's directory name; the regional
// special model loaded; the readers answering; nothing left behind.
#include "core/ygzproject.h"
#include "ktestsupport.h"
#include "ktaxreformfixtures.h"
#include "result/ygzmodelreaders.h"
#include "ygzprojecttestsupport.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace ygzprojectendtoend_test {

// The two FeeTemplate rows have different TradeIDs so that a lookup by TradeID 2 can be told from
// simply taking the first row. The entry "Rate/" ends in a slash and has no text, so it unpacks as
// an empty folder.
const char *const kHenan = R"({"models": {
  "rs": {"databases": [{"name": "DB", "tables": [
    {"name": "FeeTemplate", "fields": [{"name": "FeeTemplateID", "kind": "key"},
      {"name": "TradeID", "type": "integer"}, {"name": "FileName", "type": "string", "unicode": true}],
     "columns": ["TradeID", "FileName"], "rows": [[1, "建筑工程.FY"], [2, "装饰工程.FY"]]}]}]},
  "sql": {"databases": [{"name": "DB", "tables": [
    {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"},
      {"name": "Script", "type": "string", "unicode": true}], "columns": ["Script"], "rows": [["select 1"]]}]}]}},
 "outputs": [{"path": "Henan.zip", "zip": {"entries": [
   {"name": "RegionalSpecial.KTB", "model": "rs"},
   {"name": "SQLScript.KTB", "model": "sql", "format": "xml"},
   {"name": "Rate/", "text": ""}]}}]})";

TEST(TaxReformProjectEndToEnd, PreparesUnpacksReadsAndClears)
{
    // This is a plain TEST without a fixture, so it prepares the process itself and resets the
    // application folder in its last line.
    ygzprojecttest::setUpProcess();
    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.write(QString::fromUtf8(kHenan))) << app.error().toStdString();
    ASSERT_TRUE(app.addConfigLibrary(QStringLiteral("Henan")));
    // The listing is taken after the library is in place and before a project exists, so the
    // comparison at the end finds anything the project leaves behind.
    const QStringList before = ygzprojecttest::listTree(app.path());
    YGZProject::setApplicationFolder(app.path());

    // Held by pointer so that the project can be destroyed before the final listing, while the
    // test goes on.
    auto project = std::make_unique<YGZProject>();
    const QString pricing = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/bid.KCE5");
    project->setFiles({pricing});
    project->prepareWorkFolder();
    ASSERT_TRUE(QFileInfo(project->ygzModelPath()).isFile());
    // This is a handle to the project's model, not a separate copy: the record appended through it
    // below is what makes provinceIndex answer 5.
    KTBModel model = project->ygzModel();
    ASSERT_FALSE(model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).isNull());

    // What reading the pricing file writes at its end: the project facts and the province.
    const KTBTable info = model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    KTBRecord facts = info.newRecord();
    facts.setAsString(QStringLiteral("ProjectName"), QStringLiteral("营改增示例工程"));
    facts.setAsFloat(QStringLiteral("FloorArea"), 1200);
    facts.setAsString(QStringLiteral("Province"), QStringLiteral("河南"));
    info.append(facts);
    EXPECT_EQ(project->provinceIndex(), 5);
    // The province text, not its index, selects the TemplateInfo row, and that row's Dir names the
    // configuration. It has to equal the library name "Henan" for extractConfig to find the
    // archive.
    const QString dir = model.findTable(QStringLiteral("DB"), QStringLiteral("TemplateInfo"))
                            .locate(QStringLiteral("Province"), project->province())
                            .asString(QStringLiteral("Dir"));
    ASSERT_EQ(dir, QStringLiteral("Henan"));
    const QString folderName = project->extractConfig(dir);
    ASSERT_EQ(folderName.size(), 32);
    // The record was appended earlier and is still connected to its table, so this late change is
    // what readProvinceConfigFolder returns further down.
    facts.setAsString(QStringLiteral("ProvinceConfigFolder"), folderName);
    const QString configFolder = project->configFolderPath(folderName);
    EXPECT_EQ(configFolder, app.path() + QLatin1Char('/') + folderName + QLatin1Char('/'));
    EXPECT_EQ(ygzprojecttest::listTree(configFolder),
              QStringList({"Rate", "RegionalSpecial.KTB", "SQLScript.KTB"}));
    // Of the unpacked files only RegionalSpecial.KTB reaches the work folder; the listing before
    // clear shows neither SQLScript.KTB nor Rate there.
    project->loadProvinceConfig(configFolder);
    EXPECT_EQ(project->provinceConfigFolder(), configFolder);
    const KTBTable templates = project->regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("FeeTemplate"));
    ASSERT_EQ(templates.recordCount(), 2);
    EXPECT_EQ(templates.locate(QStringLiteral("TradeID"), 2).asString(QStringLiteral("FileName")), QStringLiteral("装饰工程.FY"));

    // The readers over the same model.
    const KTBTable bid = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    KTBRecord unit = bid.newRecord();
    unit.setAsInteger(QStringLiteral("NodeType"), 2);
    unit.setAsString(QStringLiteral("YysFYFileName"), QStringLiteral("建筑工程.FY"));
    bid.append(unit);
    // Each tax table gets one row tied to the unit by BidNodeID. The first letter of the table
    // name picks the amount: 120000 for SalesTax, 114000 for AddedTax.
    for (const char *tableName : {"SalesTax", "AddedTax"}) {
        KTBRecord row = model.findTable(QStringLiteral("DB"), QString::fromLatin1(tableName)).newRecord();
        row.setAsInteger(QStringLiteral("BidNodeID"), unit.id());
        row.setAsFloat(QStringLiteral("Amount"), tableName[0] == 'S' ? 120000 : 114000);
        model.findTable(QStringLiteral("DB"), QString::fromLatin1(tableName)).append(row);
    }
    EXPECT_EQ(readProvinceConfigFolder(model), folderName);
    EXPECT_DOUBLE_EQ(readFloorArea(model), 1200);
    double yys = 0;
    double zzs = 0;
    // The amounts come back per unit of floor area: 120000 / 1200 = 100 from SalesTax and 114000 /
    // 1200 = 95 from AddedTax.
    readUnitAmounts(model, yys, zzs);
    EXPECT_DOUBLE_EQ(yys, 100);
    EXPECT_DOUBLE_EQ(zzs, 95);
    // A result of 0 means the name was written. The last argument selects which of the unit's file
    // names is meant: 1 is written and read back, while 0 still gives the YysFYFileName set above,
    // so the write did not touch it.
    EXPECT_EQ(writeFeeFileName(model, unit.id(), 1, QStringLiteral("装饰工程.FY")), 0);
    EXPECT_EQ(readFeeFileName(model, unit.id(), 1), QStringLiteral("装饰工程.FY"));
    EXPECT_EQ(readBidNodeFeeFileName(model, unit.id(), 0), QStringLiteral("建筑工程.FY"));

    // The path is kept in a local because the project is gone when the folder is checked for the
    // last time.
    const QString workFolder = project->workFolder();
    EXPECT_EQ(ygzprojecttest::listTree(workFolder), QStringList({"RegionalSpecial.KTB", "YGZ.KTB"}));
    // The local handle to the model is given up before clear deletes the file it was loaded from.
    model = KTBModel();
    project->clear();
    project.reset();
    EXPECT_FALSE(QFileInfo::exists(workFolder));
    EXPECT_EQ(ygzprojecttest::listTree(app.path()), before);
    YGZProject::setApplicationFolder(QString());
}

// The generated pricing files read as a real client reads them: the entry names are GBK bytes.
TEST(TaxReformProjectEndToEnd, PricingFixturesListAsAClientListsThem)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // Without the codec the loop below would call through a null pointer, so the test stops here.
    // Qt owns the codec; it must not be deleted.
    ASSERT_NE(gbk, nullptr);
    const struct {
        const char *file;
        QStringList entries;
    } cases[] = {{"bid.KCE5", {"KTBFiles/Bid.KTB", "KTBFiles/KCE_11.KTB", "KTBFiles/KCE_12.KTB"}},
                 {"single.KCE5", {"KTBFiles/KCE.KTB"}},
                 {"root.KCE5", {"装饰工程.KTB"}}};
    for (const auto &c : cases) {
        QProcess unzip;
        // The options -Z1 make unzip print only the entry names, one per line. If the program
        // cannot be started, waitForFinished returns false and the test ends.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), QStringLiteral(KTR_FIXTURE_DIR "/taxreform/") + QLatin1String(c.file)});
        ASSERT_TRUE(unzip.waitForFinished(ktest::kEventWaitMs)) << c.file;
        EXPECT_EQ(unzip.exitCode(), 0) << c.file;
        // The output ends with a line break, so splitting "KTBFiles/KCE.KTB\n" would give a
        // second, empty part; SkipEmptyParts drops it. The lists are compared in order, so the
        // order of entries in the archive counts too.
        EXPECT_EQ(gbk->toUnicode(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.entries)
            << c.file;
    }
}

} // namespace ygzprojectendtoend_test

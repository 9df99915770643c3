// The preprocessing of the business tables copied into the regional special model: the tables it
// asks for, mixed resources replaced by their components one level deep, the province's
// statements with a failing one logged and passed over, and the project's trades.
#include "kbyhand.h"
#include "core/ygzproject.h"
#include "core/ygzscriptpreprocess.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace ygzscriptpreprocess_test {

// Field list of both usage tables, kept in one place because arg() puts it in for every %1 of the
// description below.
const char *const kUsageFields = R"([{"name": "LMMDetailID", "kind": "key"}, {"name": "ResID", "kind": "foreign", "master": "Resource"},
    {"name": "Usage", "type": "double"}, {"name": "Quantity", "type": "double"}, {"name": "NormItemID", "type": "integer"}])";

// Describes a RegionalSpecial.KTB for Shandong whose rows are picked for their edge cases: empty
// parts in table lists, a flag other than 2, a failing and an empty script, a mixed resource
// inside another, one without components, and null or repeated trades. The method goes into
// ZHDJJSFS.JSFS: 0 takes the trades from the norm items, and the 1 used below takes them from the
// bill and measure items.
QString folder(int method)
{
    return QStringLiteral(R"({"models": {"rs": {"databases": [{"name": "DB", "tables": [
  {"name": "ScriptPreprocess", "fields": [{"name": "ScriptPreprocessID", "kind": "key"}, {"name": "TableName", "type": "string"},
    {"name": "PreprocessFlag", "type": "integer"}, {"name": "Script", "type": "text"}],
   "columns": ["TableName", "PreprocessFlag", "Script"],
   "rows": [["BQItem,,NormItem", 2, "update Resource set Price = Price * 2"],
            ["Resource,Extra, Blank", 1, "update Resource set Price = 0"],
            ["", 2, "select Nothing from Nowhere"],
            ["", 2, ""],
            ["BQItem", 2, "update Resource set Price = Price + 1"]]},
  {"name": "Resource", "fields": [{"name": "ResourceID", "kind": "key"}, {"name": "code", "type": "string"},
    {"name": "NeedListDetail", "type": "boolean"}, {"name": "Price", "type": "double"}],
   "columns": ["ResourceID", "code", "NeedListDetail", "Price"],
   "rows": [[1, "R1", false, 10], [2, "MIX", true, 0], [3, "C1", false, 1], [4, "C2", false, 2], [5, "MIX2", true, 0],
            [6, "EMPTY", true, 0]]},
  {"name": "MixResLMMDetail", "fields": [{"name": "MixResLMMDetailID", "kind": "key"}, {"name": "MasterResID", "type": "integer"},
    {"name": "ResID", "type": "integer"}, {"name": "Usage", "type": "double"}],
   "columns": ["MasterResID", "ResID", "Usage"], "rows": [[2, 3, 0.5], [2, 4, 2], [2, 5, 1], [5, 3, 7]]},
  {"name": "FBFX:LMMDetail", "fields": %1, "columns": ["ResID", "Usage", "Quantity", "NormItemID"],
   "rows": [[1, 1, 1, 100], [2, 4, 10, 101], [6, 1, 1, 102]]},
  {"name": "CSXM:LMMDetail", "fields": %1, "columns": ["ResID", "Usage", "Quantity", "NormItemID"], "rows": [[5, 1, 3, 200]]},
  {"name": "ProjectTrade", "fields": [{"name": "ProjectTradeID", "kind": "key"}, {"name": "TradeSummaryID", "type": "integer"}],
   "columns": ["TradeSummaryID"], "rows": [[99]]},
  {"name": "ZHDJJSFS", "fields": [{"name": "ZHDJJSFSID", "kind": "key"}, {"name": "JSFS", "type": "integer"}],
   "columns": ["JSFS"], "rows": [[%2]]},
  {"name": "FBFX:NormItem", "fields": [{"name": "NormItemID", "kind": "key"}, {"name": "TradeSummaryID", "type": "integer"}],
   "columns": ["TradeSummaryID"], "rows": [[7], [null], [8], [7]]},
  {"name": "CSXM:NormItem", "fields": [{"name": "NormItemID", "kind": "key"}, {"name": "TradeSummaryID", "type": "integer"}],
   "columns": ["TradeSummaryID"], "rows": [[8], [9]]},
  {"name": "FBFX:BQItem", "fields": [{"name": "BQItemID", "kind": "key"}, {"name": "TradeSummaryID", "type": "integer"}],
   "columns": ["TradeSummaryID"], "rows": [[1], [null]]},
  {"name": "CSXM:MeasureItem", "fields": [{"name": "MeasureItemID", "kind": "key"}, {"name": "TradeSummaryID", "type": "integer"}],
   "columns": ["TradeSummaryID"], "rows": [[2], [1]]}]}]}},
 "outputs": [{"path": "Shandong/RegionalSpecial.KTB", "model": "rs"}]})")
        .arg(QString::fromLatin1(kUsageFields))
        .arg(method);
}

// A project with the regional special model loaded from a folder of its own. m_app is declared
// before m_project, so it is destroyed after it and the folder object outlives the project that
// reads from it.
class Conversion {
public:
    explicit Conversion(int method)
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(folder(method))) << m_app.error().toStdString();
        // Set before the Shandong folder is looked up, so that the lookup leads to the file just
        // written. The setting is static: a second Conversion replaces it, and the suite's
        // TearDown() resets it.
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Shandong")));
        // Stops a failed load from showing up later only as empty tables.
        EXPECT_FALSE(m_project.regionalSpecialModel().isNull());
    }
    // A destructor's body runs before the members go, so the project is cleared while m_app still
    // exists.
    ~Conversion() { m_project.clear(); }
    YGZProject *project() { return &m_project; }
    KTBTable table(const char *name) const
    {
        return m_project.regionalSpecialModel().findTable(QStringLiteral("DB"), QString::fromLatin1(name));
    }
    // "resource code:Usage:Quantity:norm item" of the rows of a usage table.
    QStringList usage(const char *name) const
    {
        QStringList out;
        const KTBTable t = table(name);
        const KTBTable resources = table("Resource");
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            // The row holds only the resource's key; looking up its code keeps the expected lists
            // readable and free of key numbers.
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(resources.locate(QStringLiteral("ResourceID"), r.asInteger(QStringLiteral("ResID"))).asString(QStringLiteral("code")))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Usage"))))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Quantity"))))
                       .arg(r.asInteger(QStringLiteral("NormItemID")));
        }
        return out;
    }
    QList<int> trades() const
    {
        QList<int> out;
        const KTBTable t = table("ProjectTrade");
        for (int i = 0; i < t.recordCount(); ++i)
            out << t.records(i).asInteger(QStringLiteral("TradeSummaryID"));
        return out;
    }

private:
    ktaxreform::ApplicationFolder m_app;
    YGZProject m_project;
};

TEST_F(TaxReformRegionalRules, PreprocessingExpandsMixedResourcesRunsScriptsAndListsTrades)
{
    QTemporaryDir logs;
    // The failing statement is reported in this file, which the test reads back below. The path is
    // a global, so it is emptied at the end, before the temporary folder is removed.
    g_strLogPathFileName = logs.filePath(QStringLiteral("log.txt"));
    Conversion c(0);
    YGZScriptPreprocess preprocess;
    // Even the fixed names are given only once a project is set.
    EXPECT_TRUE(preprocess.requiredTables().isEmpty());
    preprocess.setProject(c.project());
    // The fixed names, then each new part in first-seen order; no empty part; a blank is kept.
    EXPECT_EQ(preprocess.requiredTables(),
              (QStringList{"Resource", "MixResLMMDetail", "FBFX:LMMDetail", "CSXM:LMMDetail", "FBFX:NormItem", "CSXM:NormItem",
                           "BQItem", "NormItem", "Extra", " Blank"}));
    // Usage and quantity are both multiplied by the component's usage. For the MIX row, 4 and 10
    // times 0.5 give C1 2 and 5, and times 2 give C2 8 and 20; the new rows keep norm item 101.
    preprocess.exec();
    // MIX (usage 4, quantity 10) becomes C1 (0.5) and C2 (2); its mixed component MIX2 is added and
    // deleted without its own components; EMPTY has none and just goes.
    EXPECT_EQ(c.usage("FBFX:LMMDetail"), (QStringList{"R1:1:1:100", "C1:2:5:101", "C2:8:20:101"}));
    // Here MIX2 stands in the table from the start, so it is expanded: its one component C1 has
    // usage 7, which turns 1 and 3 into 7 and 21. In the other table it arrived as a component and
    // was dropped.
    EXPECT_EQ(c.usage("CSXM:LMMDetail"), (QStringList{"C1:7:21:200"}));
    // Flag 2 only, in order; the failing statement is logged and the next still runs.
    EXPECT_EQ(c.table("Resource").records(0).asFloat(QStringLiteral("Price")), 21);
    QFile log(g_strLogPathFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("select Nothing from Nowhere"))) << logged.toStdString();
    // Fixes the length of the whole log, so a further line, for instance one about the row with
    // the empty script, would fail here.
    EXPECT_EQ(logged.count(QLatin1Char('\n')), 2) << logged.toStdString();
    // The norm items' trades once each, null left out, after the row already there.
    QList<int> trades = c.trades();
    // takeFirst() needs a non-empty list, so the test has to stop here if there is none.
    ASSERT_FALSE(trades.isEmpty());
    EXPECT_EQ(trades.takeFirst(), 99);
    // Only the old row's place at the front is checked; the order of the added trades is left open
    // by sorting them.
    std::sort(trades.begin(), trades.end());
    EXPECT_EQ(trades, (QList<int>{7, 8, 9}));
    g_strLogPathFileName.clear();

    // Any other method reads the bill and measure items.
    Conversion other(1);
    YGZScriptPreprocess second;
    second.setProject(other.project());
    // Called on its own, without exec(), so only the trades are filled. The bill items hold 1 and
    // null and the measure items 2 and 1, which leaves 1 and 2 beside the 99 already there.
    second.fillProjectTrade();
    trades = other.trades();
    std::sort(trades.begin(), trades.end());
    EXPECT_EQ(trades, (QList<int>{1, 2, 99}));
}

} // namespace ygzscriptpreprocess_test

// The rate-file step and the Xinjiang rates without widgets: the queries on real rate files, bad
// trees (cycles, nulls, texts that are no numbers, missing tables, many leaves), the province
// rules, and the floor-area texts.
#include "../tests/confirmfixtures.h"
#include "confirm/confirmspecs.h"
#include "ktestsupport.h"
#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace ygzratefilestep_test {

using confirmfixtures::Project;
using namespace ygzconfirm;

void setUpApplication()
{
    ktest::application<QCoreApplication>("taxreform_confirm_core_tests", confirmfixtures::privateUserFolders);
}

// The text is a run of JSON members without outer braces, so the pieces have to be joined by
// commas. A row reads id, parent id, code, value, description, trade. In the first file two
// categories share the text 二类工程, with trade 5002 listed before 1065, so a sort by trade shows in
// the result. In the third file the place rows have an empty trade, so the trade has to come from
// row 1, two levels above the leaf.
QString gansuModels()
{
    // Categories under their trades; the special-area tree keeps the trade on its top record.
    return confirmfixtures::rateFile(QStringLiteral("qyglf"), QStringLiteral(R"(
               [1, null, "", 0, "一类工程", "1065"], [2, 1, "GLF", 0.1, "管理费", ""], [3, 1, "LR", 0.05, "利润", ""],
               [4, null, "", 0, "二类工程", "5002"], [5, 4, "GLF", 0.2, "管理费", ""],
               [6, null, "", 0, "二类工程", "1065"], [7, 6, "GLF", 0.3, "管理费", ""])")) +
           QLatin1Char(',') +
           confirmfixtures::rateFile(QStringLiteral("csxmf"), QStringLiteral(R"(
               [1, null, "", 0, "建筑", "5002"], [2, 1, "AQ", 0.01, "安全", ""], [3, 1, "WM", 0.02, "文明", ""])")) +
           QLatin1Char(',') +
           confirmfixtures::rateFile(QStringLiteral("tsdq"), QStringLiteral(R"(
               [1, null, "", 0, "建筑", "5003"], [2, 1, "", 0, "高原3001~4000m", ""], [3, 2, "TS", 0.04, "增加", ""],
               [4, 1, "", 0, "沙漠及边缘地区", ""], [5, 4, "TS", 0.01, "增加", ""])")) +
           QLatin1Char(',') + confirmfixtures::regionalModel();
}

class TaxReformRateFileStep : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because the tests build their projects on the
    // application it sets up.
    static void SetUpTestSuite() { setUpApplication(); }
};

// Each of the three queries of the Gansu page, run on its file as the page runs it.
TEST_F(TaxReformRateFileStep, GansuQueriesSelectTheirLeaves)
{
    // The second argument ties a path to a model key of the first, and the third matches the
    // leading folder of those paths. The three rate file names have to be the ones gansuSpec()
    // lists, since the steps below open the files by the names in the spec.
    Project p(gansuModels(),
              QStringLiteral(R"({"path": "Gansu/Rate_QYGLF.KTB", "model": "qyglf"},
                               {"path": "Gansu/Rate_csxmf.KTB", "model": "csxmf"},
                               {"path": "Gansu/Rate_tsdqzjf.KTB", "model": "tsdq"},
                               {"path": "Gansu/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("Gansu"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const PageSpec spec = gansuSpec();
    // Guards the indices 0 to 2 used below; a shorter list would otherwise be read past its end.
    ASSERT_EQ(spec.rateFiles.size(), 3);
    // The target is a table inside the regional model and not a copy of it, so the rows the three
    // steps append are read back through p.regional() at the end.
    const KTBTable target = p.regional().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
    const QString folder = p.project.provinceConfigFolder();
    // The category text fills the query's placeholder. It matches rows 4 and 6, so leaves 5 and 7
    // arrive (0.2 and 0.3), while the two leaves of 一类工程 stay out.
    EXPECT_EQ(appendRateFileRows(folder, spec.rateFiles[0].file,
                                 spec.rateFiles[0].query.arg(QStringLiteral("二类工程"), 0, QLatin1Char(' ')), target),
              2);
    // This query takes no choice: both leaves under 建筑 arrive, AQ before WM as in the file.
    EXPECT_EQ(appendRateFileRows(folder, spec.rateFiles[1].file, spec.rateFiles[1].query, target), 2);
    // The place matches row 2, whose one leaf is TS with 0.04. The leaf of the same code under the
    // desert place, 0.01, must not come along.
    EXPECT_EQ(appendRateFileRows(folder, spec.rateFiles[2].file,
                                 spec.rateFiles[2].query.arg(QStringLiteral("高原3001~4000m"), 0, QLatin1Char(' ')),
                                 target),
              1);
    // By trade number within the category, then file order, then the top record's trade.
    EXPECT_EQ(confirmfixtures::tradeRates(p.regional()),
              QStringList({"1065|GLF|0.3", "5002|GLF|0.2", "5002|AQ|0.01", "5002|WM|0.02", "5003|TS|0.04"}));
}

// The all-leaves query of Heilongjiang and Hubei, and what it makes of bad trees and texts.
TEST_F(TaxReformRateFileStep, AllLeavesQueryAndBadTrees)
{
    const struct {
        const char *name;
        const char *rows;
        // Rows as trade, code and value, in the order they were appended; a right set in a wrong
        // order fails as well.
        QStringList expected;
    } cases[] = {
        {"three leaves of one trade", R"([1, null, "", 0, "建筑", "5002"], [2, 1, "A", 1, "", ""],
           [3, 1, "B", 2, "", ""], [4, 1, "C", 3, "", ""])",
         {"5002|A|1", "5002|B|2", "5002|C|3"}},
        {"ordered by the parent's trade", R"([1, null, "", 0, "x", "6001"], [2, 1, "A", 1, "", ""],
           [3, null, "", 0, "y", "1065"], [4, 3, "B", 2, "", ""])",
         {"1065|B|2", "6001|A|1"}},
        {"null and non-integer trades give 0", R"([1, null, "", 0, "x", null], [2, 1, "A", 1, "", ""],
           [3, null, "", 0, "y", "abc"], [4, 3, "B", 2, "", ""], [5, null, "", 0, "z", "1065"], [6, 5, "C", 3, "", ""])",
         {"0|A|1", "1065|C|3", "0|B|2"}}, // ordered by the text: null, "1065", "abc"
        {"a leaf at the top has no parent trade", R"([1, null, "T", 4, "x", "5002"])", {"0|T|4"}},
    };
    for (const auto &c : cases) {
        // A new project for each case, because the step appends and rows of an earlier case would
        // otherwise stay in the target.
        Project p(confirmfixtures::rateFile(QStringLiteral("rate"), QString::fromUtf8(c.rows)) + QLatin1Char(',') +
                      confirmfixtures::regionalModel(),
                  QStringLiteral(R"({"path": "Hlj/Rate.KTB", "model": "rate"},
                                   {"path": "Hlj/RegionalSpecial.KTB", "model": "rs"})"),
                  QStringLiteral("Hlj"), nullptr);
        ASSERT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        const KTBTable target = p.regional().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
        // The returned count is not looked at here; the comparison of the rows covers both their
        // number and their content.
        appendRateFileRows(p.project.provinceConfigFolder(), QStringLiteral("Rate.KTB"),
                           QString::fromLatin1(kRateFileQuery), target);
        EXPECT_EQ(confirmfixtures::tradeRates(p.regional()), c.expected) << c.name;
    }
}

// The engine keeps a foreign key from naming a cycle, so a tree with one stores its parents as
// plain numbers: the reference of the query then fails, and the step ends without rows.
TEST_F(TaxReformRateFileStep, CyclicTreeEndsWithoutRows)
{
    // Rows 2 and 3 name each other as parent, while rows 1 and 4 form a sound branch beside them.
    // The replacement has to match the fixture's field definition letter for letter; if that text
    // changes, nothing is replaced and flbpid stays a foreign key.
    const QString cyclic = confirmfixtures::rateFile(QStringLiteral("rate"), QStringLiteral(R"(
        [1, null, "", 0, "x", "5002"], [2, 3, "A", 1, "", ""], [3, 2, "B", 2, "", ""], [4, 1, "C", 3, "", ""])"))
                               .replace(QStringLiteral(R"("kind": "foreign", "master": "flb")"),
                                        QStringLiteral(R"("type": "integer")"));
    Project p(cyclic + QLatin1Char(',') + confirmfixtures::regionalModel(),
              QStringLiteral(R"({"path": "C/Rate.KTB", "model": "rate"}, {"path": "C/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("C"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const KTBTable target = p.regional().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
    const PageSpec gansu = gansuSpec();
    // Both queries go to the same target, so the count below is their sum. The Gansu query is the
    // one that climbs two levels, with "x", the description of row 1, as its place.
    for (const QString &query : {QString::fromLatin1(kRateFileQuery), gansu.rateFiles[2].query.arg(QStringLiteral("x"))})
        appendRateFileRows(p.project.provinceConfigFolder(), QStringLiteral("Rate.KTB"), query, target);
    // An upper bound, the number of rows in the file. That the calls return at all is the other
    // half of the test, as a walk round the cycle would never reach this line.
    EXPECT_LE(target.recordCount(), 4);
}

// A missing file, a file without "flb", an unloadable file and a missing target write nothing.
TEST_F(TaxReformRateFileStep, MissingFilesTablesAndTargetsWriteNothing)
{
    // The stand-alone table "Nothing" makes this a file that loads but has no "flb".
    Project p(QStringLiteral(R"("other": {"databases": [{"name": "DB", "tables": [{"name": "Nothing",
                "fields": [{"name": "NothingID", "kind": "key"}]}]}]},)") + confirmfixtures::regionalModel(),
              QStringLiteral(R"({"path": "X/Rate.KTB", "model": "other"}, {"path": "X/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("X"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const KTBTable target = p.regional().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
    const QString folder = p.project.provinceConfigFolder();
    const QString query = QString::fromLatin1(kRateFileQuery);
    // Written straight into the config folder, after the project has been set up, because the
    // content is no model that the fixture could build. The folder text is joined to the name
    // directly, so it has to end in a separator.
    QFile bad(folder + QStringLiteral("Bad.KTB"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no model");
    // Closing flushes the text to disk before the step opens the same file.
    bad.close();
    EXPECT_EQ(appendRateFileRows(folder, QStringLiteral("Missing.KTB"), query, target), 0);
    EXPECT_EQ(appendRateFileRows(folder, QStringLiteral("Rate.KTB"), query, target), 0);
    EXPECT_EQ(appendRateFileRows(folder, QStringLiteral("Bad.KTB"), query, target), 0);
    // A default-constructed KTBTable stands for a target that was not found; the step has to
    // return 0 and not append through it.
    EXPECT_EQ(appendRateFileRows(folder, QStringLiteral("rate.ktb"), query, KTBTable()), 0);
    EXPECT_EQ(target.recordCount(), 0);
}

TEST_F(TaxReformRateFileStep, ManyLeavesAllArrive)
{
    // Large enough that work growing with the square of the leaves, such as a scan of the whole
    // table for each parent, would take some ten billion steps.
    const int leaves = 100000;
    // Row 1 is written out as the trade, and the generated rows begin at 2 so that they do not
    // collide with its key. All of them have parent 1. QString::arg replaces %1 with the count but
    // leaves %d alone, as it is no numbered placeholder.
    const QString generated = QStringLiteral(R"("rate": {"databases": [{"name": "DB", "tables": [{"name": "flb",
      "fields": [{"name": "flbid", "kind": "key"}, {"name": "flbpid", "kind": "foreign", "master": "flb"},
      {"name": "fydm", "type": "string"}, {"name": "value", "type": "double"},
      {"name": "description", "type": "string", "unicode": true}, {"name": "zydm", "type": "string"}],
      "columns": ["flbid", "flbpid", "fydm", "value", "description", "zydm"], "rows": [[1, null, "", 0, "x", "5002"]],
      "generate": {"count": %1, "first": 2, "values": {"flbpid": 1, "fydm": "F%d", "value": 1}}}]}]},)")
                                  .arg(leaves);
    Project p(generated + confirmfixtures::regionalModel(),
              QStringLiteral(R"({"path": "M/Rate.KTB", "model": "rate"}, {"path": "M/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("M"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const KTBTable target = p.regional().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
    EXPECT_EQ(appendRateFileRows(p.project.provinceConfigFolder(), QStringLiteral("Rate.KTB"),
                                 QString::fromLatin1(kRateFileQuery), target),
              leaves);
    // Fatal on a mismatch, because the next line reads the record at leaves - 1.
    ASSERT_EQ(target.recordCount(), leaves);
    // The last record still gets its trade from row 1, so the lookup of the parent holds to the
    // end of the table.
    EXPECT_EQ(target.records(leaves - 1).asInteger(QStringLiteral("TradeID")), 5002);
}

// The Xinjiang tree: trades by their exact text, categories below them, direct children only.
QString xinjiangTree()
{
    // A row reads id, parent id, trade, description, code, value. Trade "01000" equals 1000 as a
    // number but not as text, and its category bears the same name, so row 11 tells the two
    // comparisons apart. Row 14 hangs below leaf 8, which makes 8 a direct child of trade 5002 but
    // no longer a leaf.
    return QStringLiteral(R"([1, null, "1000", "", "", 0], [2, 1, null, "一类工程", "", 0], [3, 2, null, "", "GLF", 0.1],
       [4, 1, null, "二类工程", "", 0], [5, 4, null, "", "GLF", 0.2], [6, 4, null, "", "LR", 0.07],
       [7, null, "5002", "", "", 0], [8, 7, null, "", "AQ", 0.03], [9, null, "01000", "", "", 0],
       [10, 9, null, "二类工程", "", 0], [11, 10, null, "", "X", 9], [12, null, "1065", "", "", 0],
       [13, 12, null, "", "WM", 0.04], [14, 8, null, "", "DEEP", 5])");
}

TEST_F(TaxReformRateFileStep, XinjiangRateItemsAndRates)
{
    const QString rateModel = QStringLiteral(R"("xjrate": {"databases": [{"name": "DB", "tables": [{"name": "FLB",
        "fields": [{"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "kind": "foreign", "master": "FLB"},
        {"name": "ZYDM", "type": "string"}, {"name": "Description", "type": "string", "unicode": true},
        {"name": "FYDM", "type": "string"}, {"name": "Value", "type": "double"}],
        "columns": ["FLBID", "FLBPID", "ZYDM", "Description", "FYDM", "Value"], "rows": [%1]}]}]},)")
                                  .arg(xinjiangTree());
    // The same tree goes into the rate file and into the regional model, because
    // xinjiangProjectRates reads the first and xinjiangTradeRates the second. The last argument
    // gives three nodes, two of trade 1000 and one of 5002.
    Project p(rateModel + confirmfixtures::regionalModel(xinjiangTree()),
              QStringLiteral(R"({"path": "Xj/Rate.ktb", "model": "xjrate"}, {"path": "Xj/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("Xj"), nullptr, {{1, 1000}, {2, 1000}, {3, 5002}});
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    KTBModel rates;
    // Fatal on failure, since the id lists below would otherwise be compared with those of an
    // unloaded model.
    ASSERT_TRUE(loadModelFile(rates, p.project.provinceConfigFolder() + QStringLiteral("Rate.ktb"), true));

    // With a category the ids are the rows below it: 1000 and 二类工程 lead to row 4 and so to 5 and
    // 6, never to 11 under "01000". With an empty category they are the direct children of the
    // trade, so 1000 gives the category rows 2 and 4, and 5002 gives 8 without its child 14. An
    // unknown trade or category gives an empty list.
    const struct {
        int trade;
        const char *category;
        QList<int> ids;
    } cases[] = {{1000, "二类工程", {5, 6}}, {1000, "一类工程", {3}}, {1000, "三类工程", {}},
                 {1000, "", {2, 4}},        {5002, "", {8}},        {5002, "二类工程", {}},
                 {4031, "", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(xinjiangRateItemIds(rates, c.trade, QString::fromUtf8(c.category)), c.ids)
            << c.trade << " " << c.category;
    EXPECT_TRUE(xinjiangRateItemIds(KTBModel(), 1000, QString()).isEmpty());

    // Two nodes of one trade get a copy each; a trade without the category gets none.
    const KTBTable projectRate = p.regional().findTable(QStringLiteral("DB"), QStringLiteral("ProjectRate"));
    // Two nodes of trade 1000 times the two rates GLF and LR make four rows; the node of 5002 has
    // no such category.
    EXPECT_EQ(xinjiangProjectRates(rates, p.ygz(), projectRate, QStringLiteral("二类工程")), 4);
    const QStringList nodeIds = confirmfixtures::rows(
        p.ygz().executeSQL(QStringLiteral("select * from BidNode where NodeType=2")), {QStringLiteral("BidNodeID")});
    // Fatal on a mismatch, because the expected rows are built from nodeIds[0] and nodeIds[1].
    ASSERT_EQ(nodeIds.size(), 3);
    EXPECT_EQ(confirmfixtures::rows(projectRate, {"BidNodeID", "RateCode", "RateZZS"}),
              QStringList({nodeIds[0] + "|GLF|0.2", nodeIds[0] + "|LR|0.07", nodeIds[1] + "|GLF|0.2",
                           nodeIds[1] + "|LR|0.07"}));

    // With a category, its leaves of every trade, by the top record's trade text; without one,
    // the leaves of 5002 and 1065.
    EXPECT_EQ(xinjiangTradeRates(p.regional(), QStringLiteral("二类工程")), 3);
    // The leaves are WM under 1065 and DEEP under 5002. AQ is left out, as row 14 lies below it.
    EXPECT_EQ(xinjiangTradeRates(p.regional(), QString()), 2);
    EXPECT_EQ(xinjiangTradeRates(KTBModel(), QString()), 0);
    // The second call appends behind the rows of the first. X comes before GLF because "01000"
    // sorts before "1000" as text, though both read back as the number 1000.
    EXPECT_EQ(confirmfixtures::tradeRates(p.regional()),
              QStringList({"1000|X|9", "1000|GLF|0.2", "1000|LR|0.07", "1065|WM|0.04", "5002|DEEP|5"}));
}

TEST(TaxReformConfirmRules, CategoriesPlacesAndFloorAreas)
{
    const QString one = QStringLiteral("一类工程"), two = QStringLiteral("二类工程"), three = QStringLiteral("三类工程"),
                  four = QStringLiteral("四类工程");
    // The last two cases hold the same trades in opposite order and expect the same lists, so the
    // rule must not depend on which trade comes first. An empty trade list offers no categories.
    const struct {
        QList<int> trades;
        QStringList gansu;
        QStringList xinjiang;
    } categories[] = {{{}, {}, {}},
                      {{5002, 5003}, {one, two}, {one, two, three}},
                      {{5002, 6001}, {one, two, three}, {}},
                      {{4031}, {one, two, three}, {one, two}},
                      {{4031, 1002}, {one, two, three}, {one, two, three, four}},
                      {{1002, 4031}, {one, two, three}, {one, two, three, four}}};
    for (const auto &c : categories) {
        EXPECT_EQ(gansuCategories(c.trades), c.gansu) << c.trades.size();
        EXPECT_EQ(xinjiangCategories(c.trades), c.xinjiang) << c.trades.size();
    }

    const struct {
        const char *place;
        int jsfs;
    } places[] = {{"武汉地区", 0}, {"宜昌地区", 1}, {"鄂州地区", 0}, {"襄阳地区", 1}, {"黄石地区", 0}, {"其他地区", 0}};
    for (const auto &c : places)
        EXPECT_EQ(hubeiJsfs(QString::fromUtf8(c.place)), c.jsfs) << c.place;

    // An area has to be a finite number above zero in double precision. "1e39" is too large for a
    // float and "1e-46" too small, yet both pass; "1e400" overflows a double and fails. A decimal
    // comma is refused, while blanks around the number are not.
    const struct {
        const char *text;
        bool accepted;
    } areas[] = {{"1500", true}, {"1e3", true}, {"0.001", true}, {"0", false}, {"-5", false}, {"abc", false},
                 {"12,5", false}, {"", false}, {"nan", false}, {"inf", false}, {"-inf", false}, {"1e39", true},
                 {"3.4e38", true}, {"1e-46", true}, {"1e400", false}, {" 131072.125 ", true}};
    for (const auto &c : areas)
        EXPECT_EQ(areaAccepted(QString::fromLatin1(c.text)), c.accepted) << c.text;

    // What the page shows reads back to what is stored, so an untouched start changes nothing.
    for (double stored : {1500.0, 1234567.0, double(123.45f), double(0.1f), double(3.4e38f), 2400.5, 0.1, 1e-7}) {
        const QString shown = areaText(stored);
        // A value that a float holds exactly may be shown with the float's short digits, so it is
        // read back as a float: 123.45f is about 123.449997 as a double, is shown as "123.45" and
        // returns to the same float. The others, such as the double 0.1, have to survive reading
        // as a double.
        if (double(float(stored)) == stored)
            EXPECT_EQ(double(shown.toFloat()), stored) << shown.toStdString();
        else
            EXPECT_EQ(shown.toDouble(), stored) << shown.toStdString();
    }
    EXPECT_EQ(areaText(1500), QStringLiteral("1500"));
    // Seven digits in plain notation; Qt's default of six significant digits would give
    // 1.23457e+06.
    EXPECT_EQ(areaText(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(areaText(double(123.45f)), QStringLiteral("123.45"));
    // A double figure that a float also holds exactly is kept whole, not cut to the float's digits.
    EXPECT_EQ(areaText(1234567.125), QStringLiteral("1234567.125"));
    // Floats near 131072 lie 0.015625 apart, so "131072.12" would already read back as the same
    // float and pass the loop above. The exact text is compared for that reason.
    EXPECT_EQ(areaText(131072.125), QStringLiteral("131072.125"));
    EXPECT_EQ(areaText(double(8.96f)), QStringLiteral("8.96"));
}

} // namespace ygzratefilestep_test

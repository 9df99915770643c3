// The ratio getters without widgets: the catalogue getters over one regional model, the rate-file
// walks of the two rate-file provinces, quotes in texts, bad trees and missing files.
#include "../tests/confirmfixtures.h"
#include "kbyhand.h"
#include "confirm/ygzratiogetter.h"
#include "ktestsupport.h"
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

namespace ygzratiogetters_test {

using confirmfixtures::Project;

void setUpGetters()
{
    ktest::application<QCoreApplication>("taxreform_confirm_core_tests", confirmfixtures::privateUserFolders);
}

// The regional special model: the catalogue, its ratios and the tables the getters append to.
QString regional(const QString &catalogue, const QString &ratios, const QString &trades = QString())
{
    // The three row lists go in through one arg() call, so a percent sign inside a row is not
    // taken for a placeholder; an empty text leaves the table without rows. PID and RatioCatalogID
    // are plain integers and not foreign keys, which lets the tests store cycles and ratios whose
    // catalogue row does not exist. TradeSummaryDict lists one column, so its keys come from the
    // table.
    return QStringLiteral(R"("rs": {"databases": [{"name": "DB", "tables": [
      {"name": "RatioCatalog", "fields": [{"name": "RatioCatalogID", "kind": "key"}, {"name": "PID", "type": "integer"},
        {"name": "TradeSummaryID", "type": "integer"}, {"name": "Description", "type": "string", "unicode": true},
        {"name": "Group", "type": "integer"}],
       "columns": ["RatioCatalogID", "PID", "TradeSummaryID", "Description", "Group"], "rows": [%1]},
      {"name": "Ratio", "fields": [{"name": "RatioID", "kind": "key"}, {"name": "RatioCatalogID", "type": "integer"},
        {"name": "Description", "type": "string", "unicode": true}, {"name": "RateCode", "type": "string"},
        {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}],
       "columns": ["RatioID", "RatioCatalogID", "Description", "RateCode", "RateYYS", "RateZZS"], "rows": [%2]},
      {"name": "TradeRate", "fields": [{"name": "TradeRateID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
        {"name": "TradeID", "type": "integer"}, {"name": "TradeName", "type": "string", "unicode": true},
        {"name": "RateCode", "type": "string"}, {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "GCXXTrade", "fields": [{"name": "GCXXTradeID", "kind": "key"},
        {"name": "Description", "type": "string", "unicode": true}]},
      {"name": "GCXXRate", "fields": [{"name": "GCXXRateID", "kind": "key"}, {"name": "GCXXTradeID", "type": "integer"},
        {"name": "RateCode", "type": "string"}, {"name": "Value", "type": "double"}]},
      {"name": "SectionRate", "fields": [{"name": "SectionRateID", "kind": "key"}, {"name": "RateCode", "type": "string"},
        {"name": "DBID", "type": "integer"}, {"name": "SectionMinID", "type": "integer"},
        {"name": "SectionMaxID", "type": "integer"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "TradeSummaryDict", "fields": [{"name": "TradeSummaryDictID", "kind": "key"},
        {"name": "TradeSummaryID", "type": "integer"}], "columns": ["TradeSummaryID"], "rows": [%3]}]}]})")
        .arg(catalogue, ratios, trades);
}

// A rate file; rows are [FLBID, FLBPID, Group, ZYDM, FYDM, DBID, MinSectionID, MaxSectionID, Value, Ratio].
// The parents are plain numbers, so a tree may hold a cycle.
QString flbFile(const QString &id, const QString &rows)
{
    // The id becomes the model key that a test's path list refers to, and the rows replace %2. In
    // the trees below, Group is the level of a row: 0 for the top, 1 for a code whose value
    // depends on a choice, 2 for a row that holds its value itself.
    return QStringLiteral(R"("%1": {"databases": [{"name": "DB", "tables": [{"name": "FLB", "fields": [
      {"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "type": "integer"}, {"name": "Group", "type": "integer"},
      {"name": "ZYDM", "type": "string"}, {"name": "FYDM", "type": "string"}, {"name": "DBID", "type": "integer"},
      {"name": "MinSectionID", "type": "integer"}, {"name": "MaxSectionID", "type": "integer"},
      {"name": "Value", "type": "double"}, {"name": "Ratio", "type": "double"}],
      "columns": ["FLBID", "FLBPID", "Group", "ZYDM", "FYDM", "DBID", "MinSectionID", "MaxSectionID", "Value", "Ratio"],
      "rows": [%2]}]}]})")
        .arg(id, rows);
}

// One row of the BidNode table. In these tests type 1 is the item, 2 a unit and 3 some other node,
// which the getters have to tell apart.
struct Node {
    int id;
    int type;
    int trade;        // TradeSummaryID, and BQTradeSummaryID
    int db;           // DBID
    int normTrade;    // NormTradeID
    const char *name; // NodeName and NormTradeName
};

void addNodes(const KTBModel &ygz, const std::vector<Node> &nodes)
{
    // The table is looked up without a null check, so the project must have loaded before this is
    // called.
    const KTBTable table = ygz.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    for (const Node &n : nodes) {
        const KTBRecord r = table.newRecord();
        r.setAsInteger(QStringLiteral("BidNodeID"), n.id);
        r.setAsInteger(QStringLiteral("NodeType"), n.type);
        r.setAsInteger(QStringLiteral("TradeSummaryID"), n.trade);
        r.setAsInteger(QStringLiteral("BQTradeSummaryID"), n.trade);
        r.setAsInteger(QStringLiteral("DBID"), n.db);
        r.setAsInteger(QStringLiteral("NormTradeID"), n.normTrade);
        r.setAsString(QStringLiteral("NodeName"), QString::fromUtf8(n.name));
        r.setAsString(QStringLiteral("NormTradeName"), QString::fromUtf8(n.name));
        // GLFRate is not set on the new record and reads as empty text, which keeps an untouched
        // node apart from one that was given 0.
        table.append(r);
    }
}

// The key the table gives an appended record starts at 0.
QString cell(const KTBRecord &r, const QString &field)
{
    const KTBField f = r.findField(field);
    if (f.isNull())
        return QString();
    // Doubles are turned into text here and not by asString, so that the comparisons depend on the
    // exact value and not on the engine's own number format.
    if (f.dataType() == dtDouble)
        return kbyhand::digitsOf(f.asFloat());
    return f.asString();
}

// Rows as "a|b|c", doubles by the shortest digits that read back as them, so a rate that is not
// the figure shows its binary tail (0.10000000149011612 for a widened float).
QStringList dump(const KTBModel &model, const char *table, const QStringList &fields)
{
    QStringList out;
    const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    // A missing table gives an empty list, the same as a table without rows; a misspelt table name
    // therefore shows up in tests that expect rows, but not in those that expect none.
    for (int i = 0; !t.isNull() && i < t.recordCount(); ++i) {
        QStringList cells;
        for (const QString &f : fields)
            cells << cell(t.records(i), f);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList projectRates(const KTBModel &ygz) { return dump(ygz, "ProjectRate", {"BidNodeID", "RateCode", "RateYYS", "RateZZS"}); }
QStringList tradeRates(const KTBModel &rs) { return dump(rs, "TradeRate", {"BidNodeID", "TradeID", "TradeName", "RateCode", "RateYYS", "RateZZS"}); }
QStringList gcxx(const KTBModel &rs)
{
    // Trades first, then their rates, in one list. The first column of a rate is the key of its
    // trade, so one comparison also covers the link between the two tables.
    QStringList out = dump(rs, "GCXXTrade", {"GCXXTradeID", "Description"});
    out << dump(rs, "GCXXRate", {"GCXXTradeID", "RateCode", "Value"});
    return out;
}
// Covers the nodes of all types, so a rate written to a node that should be left alone is seen
// too.
QStringList glfRates(const KTBModel &ygz) { return dump(ygz, "BidNode", {"BidNodeID", "GLFRate"}); }

// Catalogue 3 lies under 2 for trade 100; 4's description holds a quote; 7 has two ratios.
const char *const kCatalogue = R"([1, null, null, "市区", 0], [2, null, null, "建筑", 1], [3, 2, 100, "土建", null],
    [4, null, null, "it's 县", 2], [5, null, null, "", 2], [6, 6, 6, "自环", 1])";
// A row reads id, catalogue id, description, code, RateYYS, RateZZS. Row 7 belongs to catalogue 3
// but has another description, made of quotes and a condition. If a text were put into a query
// without quoting, its ly rate of 9 could turn up where the fallback of 100 is expected.
const char *const kRatios = R"([1, 3, "it's 县", "aqwm", 1.5, 0.1], [2, 3, "it's 县", "qygl", 2, 3],
    [3, 1, "", "sz", 3, 3.41], [4, 7, "", "glf", 5, 12], [5, 7, "", "glf2", 6, 13], [6, 8, "", "hb", 0, 0.1],
    [7, 3, "' or '1'='1", "ly", 9, 9])";

class TaxReformRatioGetters : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setUpGetters(); }
};

TEST_F(TaxReformRatioGetters, CatalogueGettersCaseTable)
{
    // Units 10 and 11 share trade 100 and unit 12 has a trade without a catalogue. Node 13 has
    // trade 100 but is no unit, so it shows whether a getter goes by type or by trade.
    const std::vector<Node> nodes = {{1, 1, 0, 0, 0, "单项"}, {10, 2, 100, 0, 0, "甲"}, {11, 2, 100, 0, 0, "乙"},
                                     {12, 2, 200, 0, 0, "丙"}, {13, 3, 100, 0, 0, "其他"}};
    const QString sz = QStringLiteral("3|3.41");
    const struct {
        const char *name;
        // The getter is made inside the function, so a case starts without state from an earlier
        // one and can also leave out setProject.
        std::function<void(YGZProject *)> run;
        QStringList rates;
        QStringList glf;  // empty: unchanged
        QStringList gcxx;
    } cases[] = {
        {"辽宁: both units of trade 100 get four rates, the quote matches, ly falls back to 100",
         [](YGZProject *p) { YGZLNRatioGetter g; g.setProject(p); g.getRatios(1, 2, 4); },
         {"10|aqwm|1.5|0.1", "10|qygl|2|3", "10|ly|100|100", "10|sz|" + sz,
          "11|aqwm|1.5|0.1", "11|qygl|2|3", "11|ly|100|100", "11|sz|" + sz},
         {}, {}},
        {"辽宁: no catalogue under the group-1 choice, or an empty description, gives nothing",
         [](YGZProject *p) { YGZLNRatioGetter g; g.setProject(p); g.getRatios(1, 6, 4); g.getRatios(1, 2, 5); },
         {}, {}, {}},
        {"辽宁 twice appends twice",
         [](YGZProject *p) { for (int i = 0; i < 2; ++i) { YGZLNRatioGetter g; g.setProject(p); g.getRatios(1, 2, 4); } },
         {"10|aqwm|1.5|0.1", "10|qygl|2|3", "10|ly|100|100", "10|sz|" + sz,
          "11|aqwm|1.5|0.1", "11|qygl|2|3", "11|ly|100|100", "11|sz|" + sz,
          "10|aqwm|1.5|0.1", "10|qygl|2|3", "10|ly|100|100", "10|sz|" + sz,
          "11|aqwm|1.5|0.1", "11|qygl|2|3", "11|ly|100|100", "11|sz|" + sz},
         {}, {}},
        {"云南: every node but the item, the first of two ratios",
         [](YGZProject *p) { YGZYNRatioGetter g; g.setProject(p); g.getRatios(7); },
         {"10|glf|5|12", "11|glf|5|12", "12|glf|5|12", "13|glf|5|12"},
         {"1|", "10|12", "11|12", "12|12", "13|12"}, {}},
        {"云南: a catalogue without ratios sets 0 and appends empty codes at 100",
         [](YGZProject *p) { YGZYNRatioGetter g; g.setProject(p); g.getRatios(99); },
         {"10||100|100", "11||100|100", "12||100|100", "13||100|100"},
         {"1|", "10|0", "11|0", "12|0", "13|0"}, {}},
        {"河北: units only, one trade per item",
         [](YGZProject *p) { YGZHBRatioGetter g; g.setProject(p); g.getRatios(8); },
         {"10|hb|0|0.1", "11|hb|0|0.1", "12|hb|0|0.1"},
         {}, {"0|单项", "0|hb|0.1"}},
        {"河北: a catalogue without ratios writes nothing",
         [](YGZProject *p) { YGZHBRatioGetter g; g.setProject(p); g.getRatios(99); }, {}, {}, {}},
        {"no project: nothing",
         [](YGZProject *) { YGZLNRatioGetter l; l.getRatios(1, 2, 4); YGZYNRatioGetter y; y.getRatios(7);
                            // setProject is not called on any of these getters, so their getRatios
                            // has to return without touching a model.
                            YGZHBRatioGetter h; h.getRatios(8); YGZSDRatioGetter s; s.getRatios(1, 2);
                            YGZGDRatioGetter d; d.getRatios(1); },
         {}, {}, {}},
    };
    for (const auto &c : cases) {
        // The getters append, so a project shared between cases would carry rows over. In the
        // first case the choice 2 and trade 100 lead to catalogue 3, where the description of 4
        // picks aqwm and qygl, and sz comes straight from catalogue 1.
        Project p(regional(QString::fromUtf8(kCatalogue), QString::fromUtf8(kRatios)),
                  QStringLiteral(R"({"path": "R/RegionalSpecial.KTB", "model": "rs"})"), QStringLiteral("R"), nullptr);
        ASSERT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        addNodes(p.ygz(), nodes);
        // Taken after the nodes are added and before the getter runs, so a case with an empty glf
        // list checks that no node's rate was changed.
        const QStringList before = glfRates(p.ygz());
        c.run(&p.project);
        EXPECT_EQ(projectRates(p.ygz()), c.rates) << c.name;
        EXPECT_EQ(glfRates(p.ygz()), c.glf.isEmpty() ? before : c.glf) << c.name;
        // Compared for all cases, so a getter that should leave the engineering trades alone is
        // caught when it adds one.
        EXPECT_EQ(gcxx(p.regional()), c.gcxx) << c.name;
    }
}

// Rate-code order, whatever order the hash holds its codes in.
TEST_F(TaxReformRatioGetters, TradeRatesComeInCodeOrder)
{
    setUpGetters();
    Project p(regional(QString(), QString()), QStringLiteral(R"({"path": "R/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("R"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    // The base getter is used directly, as addGCXXTrade needs a project but no province rule.
    YGZRatioGetter g;
    g.setProject(&p.project);
    // The order of a QHash is unspecified and may differ between runs. With eight codes inserted
    // out of order, sorted output is very unlikely to come about by chance.
    QHash<QString, double> rates;
    for (const char *code : {"zz", "a", "m", "b", "y", "c", "x", "d"})
        rates.insert(QString::fromLatin1(code), 1.0);
    // The quote in the name has to reach the table unchanged. The trade gets key 0, and the eight
    // rates refer to it by that key.
    g.addGCXXTrade(QStringLiteral("it's"), rates);
    EXPECT_EQ(gcxx(p.regional()), QStringList({"0|it's", "0|a|1", "0|b|1", "0|c|1", "0|d|1", "0|m|1", "0|x|1", "0|y|1",
                                               "0|zz|1"}));
}

// 山东: the fee file through the text 0, the trade file for every covered trade of the
// dictionary; no "Rate_CSF.KTB", so that step adds nothing.
TEST_F(TaxReformRatioGetters, ShandongRateFileWalks)
{
    // Only trade "100" leads to rates. Its row gf holds 3.1 itself; gf1 takes 0.5 from the child
    // with text "0" and not 0.7 from "4". Units 21 and 22 have trades 1 and 3, so they would get
    // g13 if "13" were searched as a piece of text, and 21 would get nullgroup if an empty Group
    // counted as 0. The lists ",," and null name no trade.
    const QString gf = flbFile(QStringLiteral("gf"), QStringLiteral(R"(
        [1, null, 0, "100", "", null, null, null, 0, null], [2, 1, 2, "", "gf", null, null, null, 3.1, null],
        [3, 1, 1, "", "gf1", null, null, null, 0, null], [4, 3, null, "0", "", null, null, null, 0.5, null],
        [5, 3, null, "4", "", null, null, null, 0.7, null], [6, null, 0, "13", "", null, null, null, 0, null],
        [7, 6, 2, "", "g13", null, null, null, 1, null], [8, null, null, "1", "", null, null, null, 0, null],
        [9, 8, 2, "", "nullgroup", null, null, null, 1, null], [10, null, 0, ",,", "", null, null, null, 0, null],
        [11, 10, 2, "", "empty", null, null, null, 1, null], [12, null, 0, null, "", null, null, null, 0, null],
        [13, 12, 2, "", "nullzydm", null, null, null, 1, null])"));
    // The list "100,,200" covers two trades despite its empty entry. For glf the choice 4 picks
    // 7.5, while lr holds its 2 directly. Rows 6 and 7 form a cycle that no trade row leads to,
    // and row 8 is a trade that is its own child, so 300 is covered but yields no rates. The entry
    // "a" in the last list is no number.
    const QString glfly = flbFile(QStringLiteral("glfly"), QStringLiteral(R"(
        [1, null, 0, "100,,200", "", null, null, null, 0, null], [2, 1, 1, "", "glf", null, null, null, 0, null],
        [3, 2, null, "4", "", null, null, null, 7.5, null], [4, 2, null, "17", "", null, null, null, 9, null],
        [5, 1, 2, "", "lr", null, null, null, 2, null], [6, 7, 1, "", "cyc", null, null, null, 0, null],
        [7, 6, 1, "", "cyc", null, null, null, 0, null], [8, 8, 0, "300", "", null, null, null, 0, null],
        [9, null, 0, "a,3", "", null, null, null, 0, null])"));
    // The dictionary holds 100, 200 and 300, and the trade file is walked for these. Its order
    // decides the order of the blocks in the result.
    Project p(regional(QString(), QString(), QStringLiteral("[100], [200], [300]")) + QLatin1Char(',') + gf +
                  QLatin1Char(',') + glfly,
              QStringLiteral(R"({"path": "SD/RegionalSpecial.KTB", "model": "rs"}, {"path": "SD/Rate_GF.KTB", "model": "gf"},
                               {"path": "SD/Rate_GLFLY.KTB", "model": "glfly"})"),
              QStringLiteral("SD"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    addNodes(p.ygz(), {{1, 1, 0, 0, 0, ""}, {20, 2, 100, 0, 0, ""}, {21, 2, 1, 0, 0, ""}, {22, 2, 3, 0, 0, ""}});
    YGZSDRatioGetter g;
    g.setProject(&p.project);
    // The first choice, 4, selects the glf value. The 9 stored under "17" must not appear, which
    // shows that the second choice is not used for this file.
    g.getRatios(4, 17);
    // Two rates from the fee file for unit 20, then glf and lr for three units, once for trade 100
    // and once for 200: 2 + 2 × 3 × 2 = 14 rows.
    EXPECT_EQ(projectRates(p.ygz()),
              QStringList({"20|gf|0|3.1", "20|gf1|0|0.5",
                           "20|glf|0|7.5", "20|lr|0|2", "21|glf|0|7.5", "21|lr|0|2", "22|glf|0|7.5", "22|lr|0|2",
                           "20|glf|0|7.5", "20|lr|0|2", "21|glf|0|7.5", "21|lr|0|2", "22|glf|0|7.5", "22|lr|0|2"}));
    const QStringList trade = tradeRates(p.regional());
    // Fatal on a mismatch, because rows 0 and 8 are read next. Row 8 is the first of trade 200:
    // two fee rows and six rows of trade 100 come before it.
    ASSERT_EQ(trade.size(), 14);
    EXPECT_EQ(trade[0], QStringLiteral("20|100||gf|0|3.1"));
    EXPECT_EQ(trade[8], QStringLiteral("20|200||glf|0|7.5"));
}

// 广东: section rates of the choice, measure rates as value and value × factor of the rates read in
// single precision, by their own digits (3 × 1.1 = 3.3), one engineering trade per norm database and
// trade.
TEST_F(TaxReformRatioGetters, GuangdongRateFileWalks)
{
    // Here DBID on the level-2 rows is the choice. With 4, aq finds 0.25 in row 3; wm has a row
    // for 5 alone, so its section is still written, with a rate of 0.
    const QString rate = flbFile(QStringLiteral("rate"), QStringLiteral(R"(
        [1, null, 0, "", "", null, null, null, 0, null], [2, 1, 1, "", "aq", 7, 1, 9, 0, null],
        [3, 2, 2, "", "", 4, null, null, 0.25, null], [4, 1, 1, "", "wm", 8, 10, 20, 0, null],
        [5, 4, 2, "", "", 5, null, null, 0.75, null])"));
    // DBID on level 0 is the norm database and on level 1 the norm trade. Database 50 has trades
    // 60 and 61, and database 51 has none. The csf row comes before aa, so file order and code
    // order differ.
    const QString csf = flbFile(QStringLiteral("csf"), QStringLiteral(R"(
        [1, null, 0, "", "", 50, null, null, 0, null], [2, 1, 1, "", "", 60, null, null, 0, null],
        [3, 2, 2, "", "csf", null, null, null, 3, 1.1], [4, 2, 2, "", "aa", null, null, null, 1, 1],
        [5, 1, 1, "", "", 61, null, null, 0, null], [6, 5, 2, "", "x", null, null, null, 2, 2],
        [7, null, 0, "", "", 51, null, null, 0, null])"));
    Project p(regional(QString(), QString()) + QLatin1Char(',') + rate + QLatin1Char(',') + csf,
              QStringLiteral(R"({"path": "GD/RegionalSpecial.KTB", "model": "rs"}, {"path": "GD/Rate.KTB", "model": "rate"},
                               {"path": "GD/Rate_CSF.KTB", "model": "csf"})"),
              QStringLiteral("GD"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    // Units 30 and 31 share database and trade but not the name. Unit 32 has trade 99, which the
    // file does not list, and gets the rates of 60, the first one under database 50. Unit 33 is in
    // the database without trades and gets no rates.
    addNodes(p.ygz(), {{30, 2, 0, 50, 60, "土建"}, {31, 2, 0, 50, 60, "土建二"}, {32, 2, 0, 50, 99, "安装"},
                       {33, 2, 0, 51, 60, "无"}});
    YGZGDRatioGetter g;
    g.setProject(&p.project);
    g.getRatios(4);
    EXPECT_EQ(dump(p.regional(), "SectionRate", {"RateCode", "DBID", "SectionMinID", "SectionMaxID", "RateZZS"}),
              QStringList({"aq|7|1|9|0.25", "wm|8|10|20|0"}));
    // RateYYS is the value and RateZZS the value times the ratio. Plain double arithmetic gives
    // 3.3000000000000003 for 3 × 1.1, and a widened float 1.1 gives about 3.30000007, so neither
    // passes as 3.3.
    const QString csfRate = QStringLiteral("csf|3|3.3");
    EXPECT_EQ(projectRates(p.ygz()), QStringList({"30|" + csfRate, "30|aa|1|1", "31|" + csfRate, "31|aa|1|1",
                                                  "32|" + csfRate, "32|aa|1|1"}));
    // value(0) yields an empty text when there are no rows, so the check fails instead of reading
    // past the end. TradeID is the norm trade of the unit.
    EXPECT_EQ(tradeRates(p.regional()).value(0), QStringLiteral("30|60|土建|") + csfRate);
    EXPECT_EQ(tradeRates(p.regional()).size(), 6);
    // Keys in text order: 50-60, 50-99, 51-60 (no rates).
    EXPECT_EQ(gcxx(p.regional()), QStringList({"0|土建", "1|安装", "2|无", "0|aa|1", "0|csf|3.3",
                                               "1|aa|1", "1|csf|3.3"}));
}

// A catalogue whose parents form a cycle, and a trade list of five thousand numbers (near the engine's text limit): the getters
// end and write what the data gives.
TEST_F(TaxReformRatioGetters, BadInputWritesWhatItCan)
{
    // The multiples of 7 from 0 to 34993. They include 700, the trade of unit 30, as the entry at
    // index 100.
    QStringList numbers;
    for (int i = 0; i < 5000; ++i)
        numbers << QString::number(i * 7);
    const QString gf = flbFile(QStringLiteral("gf"),
                               QStringLiteral(R"([1, 1, 0, "%1", "", null, null, null, 0, null],
                                  [2, 1, 2, "", "gf", null, null, null, 2, null], [3, 3, 2, "", "self", null, null, null, 1, null])")
                                   .arg(numbers.join(QLatin1Char(','))));
    // Catalogues 3 and 6 are each other's parent and both have trade 700, so a walk that follows
    // parents without a stop would not end. The folder has no other rate files for the second
    // getter, so its remaining steps add nothing.
    Project p(regional(QStringLiteral(R"([3, 6, 700, "甲", null], [6, 3, 700, "乙", null], [8, null, null, "it's", 2])"),
                       QStringLiteral(R"([1, 3, "it's", "aqwm", 4, 5])")) +
                  QLatin1Char(',') + gf,
              QStringLiteral(R"({"path": "B/RegionalSpecial.KTB", "model": "rs"}, {"path": "B/Rate_GF.KTB", "model": "gf"})"),
              QStringLiteral("B"), nullptr);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    addNodes(p.ygz(), {{30, 2, 700, 0, 0, ""}, {31, 2, 701, 0, 0, ""}});
    {
        YGZLNRatioGetter g;
        g.setProject(&p.project);
        // The first choice, 0, names no catalogue, so sz falls back to 100. The choice 6 leads to
        // its child 3, where "it's" finds aqwm with 4 and 5; qygl and ly have no ratio there and
        // fall back as well.
        g.getRatios(0, 6, 8);
    }
    {
        YGZSDRatioGetter g;
        g.setProject(&p.project);
        // Runs after the first getter on the same project, so its gf row has to come last in the
        // list below.
        g.getRatios(0, 0);
    }
    // The trade row is its own child, of level 0, so only the level-2 row counts; 701 is no multiple of 7.
    EXPECT_EQ(projectRates(p.ygz()), QStringList({"30|aqwm|4|5", "30|qygl|100|100", "30|ly|100|100", "30|sz|100|100",
                                                  "30|gf|0|2"}));
}

} // namespace ygzratiogetters_test

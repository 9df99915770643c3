// The business-tax to VAT mapping of one bid node: the exchange's copies and the update's
// records and emptied lines, by the rows of the regional special model for the node's fee files.
#include "kbyhand.h"
#include "core/ygzdataexchange.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <gtest/gtest.h>

namespace ygzdataexchange_test {

// The fee-file pair of the unit is ("yys'1.FY", "zzs.FY"); rows of other pairs never apply.
const char *const kFolder = R"({"models": {"rs": {"databases": [{"name": "DB", "tables": [
  {"name": "DataExchange", "fields": [{"name": "DataExchangeID", "kind": "key"}, {"name": "YysFYFileName", "type": "string"},
    {"name": "ZzsFYFileName", "type": "string"}, {"name": "YysCostCode", "type": "string"}, {"name": "ZzsCostCode", "type": "string"}],
   "columns": ["YysFYFileName", "ZzsFYFileName", "YysCostCode", "ZzsCostCode"],
   "rows": [["yys'1.FY", "zzs.FY", "A", "VA"], ["yys'1.FY", "zzs.FY", "Z", "VZ"], ["yys'1.FY", "zzs.FY", "NONE", "VN"],
            ["other.FY", "zzs.FY", "A", "VO"]]},
  {"name": "ZZSUpdate", "fields": [{"name": "ZZSUpdateKey", "kind": "key"}, {"name": "ZZSUpdateID", "type": "integer"},
    {"name": "YysFYFileName", "type": "string"}, {"name": "ZzsFYFileName", "type": "string"},
    {"name": "YysCostCode", "type": "string"}, {"name": "ZzsCostCode", "type": "string"},
    {"name": "GXHZZS", "type": "double"}, {"name": "YYS", "type": "double"}],
   "columns": ["ZZSUpdateID", "YysFYFileName", "ZzsFYFileName", "YysCostCode", "ZzsCostCode", "GXHZZS", "YYS"],
   "rows": [[1, "yys'1.FY", "zzs.FY", "A", "VA", 0.0, -1], [2, "yys'1.FY", "zzs.FY", "Z", "VZ", 1.0, -1],
            [3, "yys'1.FY", "zzs.FY", "A", "VA", 0.0, -1], [3, "yys'1.FY", "zzs.FY", "Z", "VZ", 0.0, -1],
            [4, "yys'1.FY", "zzs.FY", "NONE", "VA", 0.0, -1], [5, "other.FY", "zzs.FY", "A", "VZ", 0.0, -1]]}]}]}},
 "outputs": [{"path": "Shandong/RegionalSpecial.KTB", "model": "rs"}]})";

// A regional special model with no "DataExchange" table.
const char *const kFolderWithoutExchange = R"({"models": {"rs": {"databases": [{"name": "DB", "tables": [
  {"name": "ScriptReplace", "fields": [{"name": "ScriptReplaceID", "kind": "key"}, {"name": "Script", "type": "string"}],
   "columns": ["Script"], "rows": []}]}]}},
 "outputs": [{"path": "Shandong/RegionalSpecial.KTB", "model": "rs"}]})";

class Conversion {
public:
    explicit Conversion(const char *folder = kFolder)
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(QString::fromUtf8(folder))) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        model = m_project.ygzModel();
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Shandong")));
        bid = add("BidNode", {{"NodeType", 2}, {"YysFYFileName", "yys'1.FY"}, {"ZzsFYFileName", "zzs.FY"}}).asInteger(QStringLiteral("BidNodeID"));
        other = add("BidNode", {{"NodeType", 2}, {"YysFYFileName", "yys'1.FY"}, {"ZzsFYFileName", "zzs.FY"}}).asInteger(QStringLiteral("BidNodeID"));
    }
    ~Conversion()
    {
        model = KTBModel();
        m_project.clear();
    }
    YGZProject *project() { return &m_project; }
    KTBRecord add(const char *table, const QVariantMap &values)
    {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        KTBRecord record = t.newRecord();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        t.append(record);
        return record;
    }
    void line(int node, int rateType, const char *code, double amount)
    {
        add("Summary", {{"BidNodeID", node}, {"RateType", rateType}, {"CostCode", code}, {"Amount", amount}, {"BaseAmount", "X+1"}});
    }
    // "code/rate type=Amount|BaseAmount" of the unit's lines.
    QStringList lines() const
    {
        QStringList out;
        const KTBTable t = model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            if (r.asInteger(QStringLiteral("BidNodeID")) == bid)
                out << QStringLiteral("%1/%2=%3|%4")
                           .arg(r.asString(QStringLiteral("CostCode")))
                           .arg(r.asInteger(QStringLiteral("RateType")))
                           .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount"))))
                           .arg(r.asString(QStringLiteral("BaseAmount")));
        }
        return out;
    }
    QStringList recorded() const
    {
        QStringList out;
        const KTBTable t = m_project.regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("ZZSUpdate"));
        for (int i = 0; i < t.recordCount(); ++i)
            out << kbyhand::digitsOf(t.records(i).asFloat(QStringLiteral("YYS")));
        return out;
    }

    KTBModel model;
    int bid = -1;
    int other = -1;

private:
    ktaxreform::ApplicationFolder m_app;
    YGZProject m_project;
};

// The first business-tax line of a code counts, even at 0; every VAT line of the code (letter
// case counts) takes it; other bid nodes, other fee-file pairs and missing lines change nothing.
TEST_F(TaxReformRegionalRules, ExchangeCopiesTheFirstBusinessTaxAmountToEveryVatLineOfTheCode)
{
    Conversion c;
    c.line(c.bid, 0, "A", 120);
    c.line(c.bid, 0, "A", 999);
    c.line(c.bid, 0, "Z", 0);
    c.line(c.bid, 1, "VA", 1);
    c.line(c.bid, 1, "VA", 2);
    c.line(c.bid, 1, "va", 3);
    c.line(c.bid, 1, "VZ", 4);
    c.line(c.bid, 1, "VN", 5);
    c.line(c.bid, 1, "VO", 6);
    c.line(c.other, 1, "VA", 7);
    YGZ::YGZDataExchange exchange;
    exchange.setBidNodeID(c.bid);
    exchange.setProject(c.project());
    EXPECT_EQ(exchange.yysFYFileName(), QStringLiteral("yys'1.FY"));
    exchange.exec();
    EXPECT_EQ(c.lines(), (QStringList{"A/0=120|X+1", "A/0=999|X+1", "Z/0=0|X+1", "VA/1=120|X+1", "VA/1=120|X+1", "va/1=3|X+1",
                                      "VZ/1=0|X+1", "VN/1=5|X+1", "VO/1=6|X+1"}));
    const KTBRecord second = c.model.findTable(QStringLiteral("DB"), QStringLiteral("Summary")).records(9);
    EXPECT_EQ(second.asFloat(QStringLiteral("Amount")), 7);

    // Without a bid node the names stay empty and no row applies.
    YGZ::YGZDataExchange unset;
    unset.setProject(c.project());
    unset.exec();
    EXPECT_EQ(unset.yysFYFileName(), QString());
}

// A special model without the mapping table leaves every line as it was and raises nothing.
TEST_F(TaxReformRegionalRules, ExchangeWithoutItsTableChangesNothing)
{
    Conversion c(kFolderWithoutExchange);
    ASSERT_FALSE(c.project()->regionalSpecialModel().isNull());
    c.line(c.bid, 0, "A", 120);
    c.line(c.bid, 1, "VA", 1);
    YGZ::YGZDataExchange exchange;
    exchange.setBidNodeID(c.bid);
    exchange.setProject(c.project());
    EXPECT_NO_THROW(exchange.exec());
    EXPECT_EQ(c.lines(), (QStringList{"A/0=120|X+1", "VA/1=1|X+1"}));
}

// The update records the business-tax amount on each applicable row and empties the VAT line
// where "GXHZZS" is 0; a repeated id uses its first row twice; a row whose line is missing is
// skipped.
TEST_F(TaxReformRegionalRules, UpdateRecordsTheAmountAndEmptiesVatLinesItMarks)
{
    Conversion c;
    c.line(c.bid, 0, "A", 120);
    c.line(c.bid, 0, "Z", 30);
    c.line(c.bid, 1, "VA", 1);
    c.line(c.bid, 1, "VZ", 4);
    YGZ::ZZSUpdate update;
    update.setBidNodeID(c.bid);
    update.setProject(c.project());
    update.exec();
    EXPECT_EQ(update.updateIDs(), (QList<int>{1, 2, 3, 3, 4}));
    EXPECT_EQ(c.lines(), (QStringList{"A/0=120|X+1", "Z/0=30|X+1", "VA/1=0|", "VZ/1=4|X+1"}));
    // Rows 1, 2 and the first row 3 (twice); the second row 3, row 4 (no line NONE) and the other
    // pair's row keep their value.
    EXPECT_EQ(c.recorded(), (QStringList{"120", "30", "120", "-1", "-1", "-1"}));
    EXPECT_EQ(update.summaryID(c.bid, QStringLiteral("NONE"), 0), -1);

    YGZ::ZZSUpdate unlinked;
    unlinked.setBidNodeID(c.bid);
    unlinked.exec();
    EXPECT_EQ(c.recorded().first(), QStringLiteral("120"));
}

} // namespace ygzdataexchange_test

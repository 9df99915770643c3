// The fee-file loaders on a conversion model of the kit's template with a Beijing folder of fee
// files: the lines they append, the template walk, the sides, and the Xinjiang rule.
#include "core/ygzfyloader.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include "ktestsupport.h"
#include "ktb/ktbtypes.h"
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace ygzfyloader_test {

using ktaxreform::ApplicationFolder;

// Two fee files and a regional special model whose template rows and "QJXX" rows a test gives.
const char *const kFolder = R"({"models": {
 "yys": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [[7, "1", "A", "直接费", "RGF+CLF", 1, null, "041", true],
           [8, "2", "B", "安全文明施工费", "A", 2, 0.0, null, false],
           [9, "3", "C", "税金", "A+B", 3, 3.41, "", false]]}]}]},
 "zzs": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [[1, "1", "Z", "增值税", "A", 4, 9.0, "", true]]}]}]},
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "TradeSummaryTemplate", "fields": [{"name": "TradeSummaryTemplateID", "kind": "key"},
    {"name": "Province", "type": "string", "unicode": true}, {"name": "ModelType", "type": "integer"},
    {"name": "DBID", "type": "integer"}, {"name": "TradeID", "type": "integer"},
    {"name": "YysFYFileName", "type": "string", "unicode": true}, {"name": "ZssFYFileName", "type": "string", "unicode": true},
    {"name": "TempFlag", "type": "string", "unicode": true}],
   "columns": ["Province", "ModelType", "DBID", "TradeID", "YysFYFileName", "ZssFYFileName", "TempFlag"],
   "rows": [%1]},
  {"name": "QJXX", "fields": [{"name": "QJXXID", "kind": "key"}, {"name": "Name", "type": "string"}],
   "columns": ["Name"], "rows": [%2]}]}]}},
 "outputs": [{"path": "Beijing/yys.FY", "model": "yys"}, {"path": "Beijing/yys2.FY", "model": "yys"},
             {"path": "Beijing/zzs.FY", "model": "zzs"}, {"path": "Beijing/RegionalSpecial.KTB", "model": "rs"}]})";

// A conversion project of 北京 on the Beijing folder, with one unit project (DBID 5, norm trade 6,
// trade summary 7).
class Conversion {
public:
    explicit Conversion(const QString &specialRows = QString(), const QString &qjxxRows = QString())
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(QString::fromUtf8(kFolder).arg(specialRows, qjxxRows))) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        model = m_project.ygzModel();
        add("ProjectInfo", {{"Province", QStringLiteral("北京")}});
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Beijing")));
        bid = add("BidNode", {{"NodeType", 2}, {"DBID", 5}, {"NormTradeID", 6}, {"TradeSummaryID", 7}})
                  .asInteger(QStringLiteral("BidNodeID"));
    }
    ~Conversion()
    {
        model = KTBModel();
        m_project.clear();
    }
    YGZProject *project() { return &m_project; }
    QString folder() const { return m_project.provinceConfigFolder(); }

    KTBRecord add(const char *table, const QVariantMap &values)
    {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        KTBRecord record = t.newRecord();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        t.append(record);
        return record;
    }
    // A template row of the conversion model.
    void templateRow(int modelType, int dbid, int tradeID, const char *yys, const char *zzs = "zzs.FY")
    {
        add("TradeSummaryTemplate", {{"Province", QStringLiteral("北京")}, {"ModelType", modelType}, {"DBID", dbid},
                                     {"TradeID", tradeID}, {"YysFYFileName", QString::fromUtf8(yys)},
                                     {"ZssFYFileName", QString::fromUtf8(zzs)}});
    }
    KTBTable summary() const { return model.findTable(QStringLiteral("DB"), QStringLiteral("Summary")); }
    KTBRecord node() const
    {
        return model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).locate(QStringLiteral("BidNodeID"), bid);
    }

    template <class Loader>
    void run(Loader &loader)
    {
        loader.setBidNodeID(bid);
        loader.setProject(project());
        loader.load();
    }

    KTBModel model;
    int bid = -1;

private:
    ApplicationFolder m_app;
    YGZProject m_project;
};

TEST_F(TaxReformFeeLines, BusinessTaxLoaderAppendsTheFeeLinesAndRecordsTheFile)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY");
    YGZ::YGZYYSFYLoader loader;
    c.run(loader);
    EXPECT_EQ(c.node().asString(QStringLiteral("YysFYFileName")), QStringLiteral("yys.FY"));
    EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys.FY"));
    EXPECT_TRUE(c.node().isNull(QStringLiteral("ZzsFYFileName")));

    const struct {
        const char *code, *sequence, *base, *remark;
        int grossRateType, summaryIDYF, isDisplay;
        double ratio; // NaN: left as created
    } lines[] = {{"A", "1", "RGF+CLF", "041", 1, 7, 0, NAN}, {"B", "2", "A", "", 2, 8, 1, 0.0},
                 {"C", "3", "A+B", "", 3, 9, 1, 3.41}};
    const KTBTable summary = c.summary();
    ASSERT_EQ(summary.recordCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto &l = lines[i];
        const KTBRecord row = summary.records(i);
        EXPECT_EQ(row.asString(QStringLiteral("CostCode")), QString::fromLatin1(l.code));
        EXPECT_EQ(row.asString(QStringLiteral("SequenceNo")), QString::fromLatin1(l.sequence)) << l.code;
        EXPECT_EQ(row.asString(QStringLiteral("BaseAmount")), QString::fromLatin1(l.base)) << l.code;
        EXPECT_EQ(row.asString(QStringLiteral("Remark")), QString::fromLatin1(l.remark)) << l.code;
        EXPECT_EQ(row.asInteger(QStringLiteral("GrossRateTypeID")), l.grossRateType) << l.code;
        EXPECT_EQ(row.asInteger(QStringLiteral("SummaryID_YF")), l.summaryIDYF) << l.code;
        EXPECT_NE(row.asInteger(QStringLiteral("SummaryID")), l.summaryIDYF) << l.code;
        EXPECT_EQ(row.asInteger(QStringLiteral("IsDisplay")), l.isDisplay) << l.code;
        EXPECT_EQ(row.asInteger(QStringLiteral("BidNodeID")), c.bid) << l.code;
        EXPECT_EQ(row.asInteger(QStringLiteral("RateType")), 0) << l.code;
        EXPECT_FALSE(row.isNull(QStringLiteral("Amount"))) << l.code;
        EXPECT_EQ(row.asFloat(QStringLiteral("Amount")), 0.0) << l.code;
        if (std::isnan(l.ratio))
            EXPECT_TRUE(row.isNull(QStringLiteral("CostRatio"))) << l.code;
        else
            EXPECT_EQ(row.asFloat(QStringLiteral("CostRatio")), l.ratio) << l.code;
    }
    EXPECT_EQ(summary.records(0).asString(QStringLiteral("Description")), QStringLiteral("直接费"));
}

// The template rows of the conversion model, in order, and the file the walk picks for the unit
// (DBID 5, norm trade 6, trade summary 7; varDict 1 yields 7, varDict 2 yields nothing).
TEST_F(TaxReformFeeLines, TemplateWalkTakesTheFirstApplicableRow)
{
    struct Row {
        int modelType, dbid, tradeID;
        const char *file;
    };
    const struct {
        const char *label;
        std::vector<Row> rows;
        const char *expected; // empty: no file
    } cases[] = {
        {"kind 0 always", {{0, 0, 0, "yys.FY"}}, "yys.FY"},
        {"first applicable wins over a more specific one", {{0, 0, 0, "yys.FY"}, {2, 5, 6, "yys2.FY"}}, "yys.FY"},
        {"kind 1 on DBID", {{1, 4, 0, "yys.FY"}, {1, 5, 0, "yys2.FY"}}, "yys2.FY"},
        {"kind 2 needs DBID and norm trade", {{2, 5, 7, "yys.FY"}, {2, 5, 6, "yys2.FY"}}, "yys2.FY"},
        {"kind 3 on trade summary", {{3, 0, 6, "yys.FY"}, {3, 0, 7, "yys2.FY"}}, "yys2.FY"},
        {"kind 4 on a variable", {{4, 1, 6, "yys.FY"}, {4, 1, 7, "yys2.FY"}}, "yys2.FY"},
        {"kind 4 failing variable is -1", {{4, 2, 7, "yys.FY"}, {4, 2, -1, "yys2.FY"}}, "yys2.FY"},
        {"kind 4 missing variable is -1", {{4, 99, -1, "yys2.FY"}}, "yys2.FY"},
        {"other kinds never", {{5, 5, 6, "yys.FY"}, {-1, 5, 6, "yys.FY"}}, ""},
        {"no row applies", {{1, 4, 0, "yys.FY"}}, ""},
        {"missing file", {{0, 0, 0, "none.FY"}}, ""},
        {"parent folder refused", {{0, 0, 0, "../Beijing/yys.FY"}}, ""},
        {"separator refused", {{0, 0, 0, "sub/yys.FY"}, {0, 0, 0, "yys.FY"}}, ""},
        {"absolute path refused", {{0, 0, 0, "/etc/passwd"}}, ""},
    };
    for (const auto &k : cases) {
        Conversion c;
        // Variables 1 and 2 of the cases stand for the records' identifiers.
        const int vars[] = {c.add("varDict", {{"DataSource", 1}, {"LoadScript", QStringLiteral("select TradeSummaryID from BidNode")}}).id(),
                            c.add("varDict", {{"DataSource", 1}, {"LoadScript", QStringLiteral("select * from NoSuchTable")}}).id()};
        for (const Row &r : k.rows)
            c.templateRow(r.modelType, r.modelType == 4 && (r.dbid == 1 || r.dbid == 2) ? vars[r.dbid - 1] : r.dbid,
                          r.tradeID, r.file);
        YGZ::YGZYYSFYLoader loader;
        c.run(loader);
        const QString expected = QString::fromLatin1(k.expected);
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), expected.isEmpty() ? QString() : c.folder() + expected)
            << k.label;
        EXPECT_EQ(c.summary().recordCount(), expected.isEmpty() ? 0 : 3) << k.label;
    }
}

// A regional row whose file is missing lets the conversion model's template decide; a regional
// row with a file wins over it; a quote in the province does not end the literal.
TEST_F(TaxReformFeeLines, RegionalTemplateComesFirstAndAMissingFileFallsThrough)
{
    {
        Conversion c(QStringLiteral(R"(["北京", 0, 0, 0, "gone.FY", "gone.FY", null])"));
        c.templateRow(0, 0, 0, "yys2.FY");
        YGZ::YGZYYSFYLoader loader;
        c.run(loader);
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys2.FY"));
    }
    {
        Conversion c(QStringLiteral(R"(["北京", 0, 0, 0, "yys.FY", "zzs.FY", null], ["O'Brien", 0, 0, 0, "yys2.FY", "zzs.FY", null])"));
        c.templateRow(0, 0, 0, "yys2.FY");
        YGZ::YGZYYSFYLoader loader;
        c.run(loader);
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys.FY"));
    }
    {
        Conversion c(QStringLiteral(R"(["O'Brien", 0, 0, 0, "yys2.FY", "zzs.FY", null])"));
        c.model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo")).records(0).setAsString(QStringLiteral("Province"), QStringLiteral("O'Brien"));
        YGZ::YGZYYSFYLoader loader;
        c.run(loader);
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys2.FY"));
    }
}

// A walk that matches nothing gives no file, even after an earlier walk matched.
TEST_F(TaxReformFeeLines, WalkWithoutMatchGivesNoStalePath)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY");
    YGZ::YGZYYSFYLoader loader;
    c.run(loader);
    const KTBTable none = c.model.executeSQL(QStringLiteral("select * from TradeSummaryTemplate where ModelType=9"));
    EXPECT_EQ(loader.matchTemplate(none, QStringLiteral("YysFYFileName")), QString());
}

// Business tax then VAT append one set each; the VAT loader reads "ZssFYFileName" and writes
// "ZzsFYFileName"; a second run appends again.
TEST_F(TaxReformFeeLines, BothSidesAppendTheirOwnSetsAndARerunAppendsAgain)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY", "zzs.FY");
    YGZ::YGZYYSFYLoader yys;
    c.run(yys);
    YGZ::YGZZZSFYLoader zzs;
    c.run(zzs);
    EXPECT_EQ(c.node().asString(QStringLiteral("ZzsFYFileName")), QStringLiteral("zzs.FY"));
    EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_ZZS")), c.folder() + QStringLiteral("zzs.FY"));
    EXPECT_EQ(c.node().asString(QStringLiteral("YysFYFileName")), QStringLiteral("yys.FY"));
    YGZ::YGZZZSFYLoader again;
    c.run(again);
    const KTBTable summary = c.summary();
    ASSERT_EQ(summary.recordCount(), 5);
    const int rateTypes[] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(summary.records(i).asInteger(QStringLiteral("RateType")), rateTypes[i]) << i;
    EXPECT_EQ(summary.records(3).asString(QStringLiteral("CostCode")), QStringLiteral("Z"));
    EXPECT_EQ(summary.records(3).asFloat(QStringLiteral("CostRatio")), 9.0);
}

// With a "QJXX" row the row flagged "预算价" decides for every bid node, whatever the province and
// trade; without one the Xinjiang loaders walk the template like the others.
TEST_F(TaxReformFeeLines, XinjiangRuleTakesTheBudgetPriceRow)
{
    const QString rows = QStringLiteral(R"(["新疆", 3, 0, 99, "yys.FY", "none.FY", "其他"],
                                         ["甘肃", 3, 0, 98, "yys2.FY", "zzs.FY", "预算价"])");
    {
        Conversion c(rows, QStringLiteral(R"(["x"])"));
        const int other = c.add("BidNode", {{"NodeType", 2}, {"DBID", 1}}).asInteger(QStringLiteral("BidNodeID"));
        YGZ::YGZFYLoaderXJ_YYS yys;
        c.run(yys);
        YGZ::YGZFYLoaderXJ_ZZS zzs;
        zzs.setBidNodeID(other);
        zzs.setProject(c.project());
        zzs.load();
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys2.FY"));
        const KTBRecord second = c.model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).locate(QStringLiteral("BidNodeID"), other);
        EXPECT_EQ(second.asString(QStringLiteral("ZzsFYFileName")), QStringLiteral("zzs.FY"));
        EXPECT_EQ(c.summary().recordCount(), 4);
    }
    {
        Conversion c(rows);
        c.templateRow(0, 0, 0, "yys.FY");
        YGZ::YGZFYLoaderXJ_YYS yys;
        c.run(yys);
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys.FY"));
    }
}

// Without a project or bid node nothing is read or written; a bid node the model lacks appends
// nothing and writes no name.
TEST_F(TaxReformFeeLines, LoaderWithoutProjectOrBidNodeDoesNothing)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY");
    YGZ::YGZYYSFYLoader unlinked;
    unlinked.setBidNodeID(c.bid);
    unlinked.load();
    YGZ::YGZYYSFYLoader noNode;
    noNode.setProject(c.project());
    noNode.load();
    EXPECT_EQ(c.summary().recordCount(), 0);
    EXPECT_TRUE(c.node().isNull(QStringLiteral("FYFileName_YYS")));
}

// A fee file that does not load (cut short, or not a model at all) appends nothing and leaves the
// bid node's recorded file as it was.
class FailedLoadKeepsData : public TaxReformFeeLines {};

TEST_F(FailedLoadKeepsData, ARefusedFeeFileIsNeverRecordedOnTheBidNode)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY");
    YGZ::YGZYYSFYLoader first;
    c.run(first);
    ASSERT_EQ(c.summary().recordCount(), 3);
    QFile good(c.folder() + QStringLiteral("yys.FY"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    for (const QByteArray &bytes : {whole.left(whole.size() / 2), QByteArray("<html><body>404</body></html>")}) {
        QFile bad(c.folder() + QStringLiteral("bad.FY"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(bytes);
        bad.close();
        c.model.findTable(QStringLiteral("DB"), QStringLiteral("TradeSummaryTemplate"))
            .records(0)
            .setAsString(QStringLiteral("YysFYFileName"), QStringLiteral("bad.FY"));
        YGZ::YGZYYSFYLoader loader;
        c.run(loader);
        EXPECT_EQ(c.node().asString(QStringLiteral("FYFileName_YYS")), c.folder() + QStringLiteral("yys.FY"));
        EXPECT_EQ(c.summary().recordCount(), 3);
    }
}

// A fee file that does not load gives its name and the reason to the unit's message, which the
// user is shown when the conversion ends.
class ReaderErrorsSayWhy : public TaxReformFeeLines {};

TEST_F(ReaderErrorsSayWhy, AFeeFileThatDoesNotLoadSaysWhyInTheUnitsMessage)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY");
    QFile good(c.folder() + QStringLiteral("yys.FY"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    struct Case {
        QByteArray bytes;
        bool aboveCap; // a file one byte above the cap
        const char *reason;
    };
    // In Chinese, what the file is: never the engine's English words.
    const Case cases[] = {
        // 8 MiB is 8,388,608 bytes.
        {QByteArray(), true, "文件过大（8388609 字节，最多 8388608 字节）"},
        {whole.left(whole.size() / 2), false, "文件不完整或已损坏"},
        {"<html><body>404</body></html>", false, "内容不是费用文件的数据"},
        {QByteArray(), false, "文件是空的"},
    };
    for (const Case &k : cases) {
        QFile bad(c.folder() + QStringLiteral("bad.FY"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (k.aboveCap)
            ASSERT_TRUE(bad.resize(maxFeeFileSize + 1));
        bad.write(k.bytes);
        bad.close();
        c.model.findTable(QStringLiteral("DB"), QStringLiteral("TradeSummaryTemplate"))
            .records(0)
            .setAsString(QStringLiteral("YysFYFileName"), QStringLiteral("bad.FY"));
        const int before = c.project()->unitMessages().size();
        YGZ::YGZYYSFYLoader loader;
        c.run(loader);
        EXPECT_EQ(c.summary().recordCount(), 0);
        ASSERT_EQ(c.project()->unitMessages().size(), before + 1);
        const QPair<int, QString> message = c.project()->unitMessages().last();
        EXPECT_EQ(message.first, c.bid);
        EXPECT_EQ(message.second.toStdString(),
                  (QStringLiteral("费用文件 bad.FY 未能读取：") + QString::fromUtf8(k.reason) +
                   QStringLiteral("：请重新安装营改增组件后重新转换"))
                      .toStdString());
    }
}

class ReaderMemoryBound : public TaxReformFeeLines {};

TEST_F(ReaderMemoryBound, AFeeFileAboveTheCapIsRefusedBeforeItIsRead)
{
    Conversion c;
    c.templateRow(0, 0, 0, "yys.FY");
    YGZ::YGZYYSFYLoader first;
    c.run(first);
    ASSERT_EQ(c.summary().recordCount(), 3);
    // The same fee lines as an XML model file with a comment after them: read whole, the file
    // adds its three lines; past the cap it is refused before the reader sees it.
    KTBModel fee;
    ASSERT_TRUE(loadModelFile(fee, c.folder() + QStringLiteral("yys.FY"), true));
    const QString xml = c.folder() + QStringLiteral("xml.FY");
    KTBModelPersistent(fee).saveAs(xml, ffPlainXml);
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    file.close();
    c.model.findTable(QStringLiteral("DB"), QStringLiteral("TradeSummaryTemplate"))
        .records(0)
        .setAsString(QStringLiteral("YysFYFileName"), QStringLiteral("xml.FY"));
    struct Case {
        qint64 comment;
        QByteArray result;
    };
    const Case cases[] = {
        {1000, "6 " + xml.toUtf8()},
        {maxFeeFileSize - lines.size(), "3 " + (c.folder() + QStringLiteral("yys.FY")).toUtf8()},
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines + "<!--" + QByteArray(int(k.comment), 'x') + "-->\n");
        file.close();
        const ktest::KChildRun run = ktest::runInChild([&] {
            YGZ::YGZYYSFYLoader loader;
            c.run(loader);
            return QByteArray::number(c.summary().recordCount()) + " " +
                   c.node().asString(QStringLiteral("FYFileName_YYS")).toUtf8();
        });
        ASSERT_TRUE(run.finished) << k.comment;
        EXPECT_EQ(run.result, k.result) << k.comment;
        // Less than the file itself: it was never read.
        if (k.comment > 1000)
            EXPECT_LT(run.peakGrowthBytes, maxFeeFileSize) << run.peakGrowthBytes;
    }
}

// A fee file whose model holds only elements the model format does not know is no fee file: a
// thousand levels of them, or a few, are refused as every model reader refuses them.
TEST(ModelFileUnknownElements, AFeeFileOfUnknownElementsIsNotLoaded)
{
    ktaxreform::ApplicationFolder app(false);
    ASSERT_TRUE(app.isValid()) << qPrintable(app.error());
    YGZProject::setApplicationFolder(app.path());
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KTBModel DataFormatVersion=\"2.5.12\">\r\n";
    const QByteArray cases[] = {
        head + QByteArray("<x>").repeated(1000) + QByteArray("</x>").repeated(1000) + "\r\n</KTBModel>\r\n",
        head + QByteArray("<x>").repeated(10) + QByteArray("</x>").repeated(10) + "\r\n</KTBModel>\r\n",
    };
    const QString path = app.path() + QStringLiteral("/unknown.FY");
    for (const QByteArray &text : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        KTBModel fee;
        EXPECT_FALSE(loadFeeModelFile(fee, path)) << text.size();
    }
    YGZProject::setApplicationFolder(QString());
}

} // namespace ygzfyloader_test

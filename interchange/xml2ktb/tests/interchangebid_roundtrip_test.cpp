// A realistic bid document through the library as the pricing-file library calls it: model
// files the engine opens, and back to XML that independent readers accept.
#include "interchangebid_testutil.h"
#include "ktestsupport.h"
#include <QTemporaryDir>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangebid_roundtrip_test {

namespace {
const QString kTool = QStringLiteral(XML2KTB_LIBRARY);
const QString kToolDir = QFileInfo(QStringLiteral(XML2KTB_LIBRARY)).absolutePath();
const QString kFixtures = QStringLiteral(INTERCHANGE_FIXTURES_DIR);
const QStringList kUnitWorks = {QStringLiteral("{7C3A9D10-1B2C-4D5E-8F90-A1B2C3D4E5F6}"), QStringLiteral("{7C3A9D10-1B2C-4D5E-8F90-A1B2C3D4E5F7}"),
                                QStringLiteral("{9E4B2F31-5D6A-4B7C-8D9E-0F1A2B3C4D5E}")};

KTBTablePtr table(IKTBModel *model, const char *name)
{
    return ktbf::tableByName(model, QStringLiteral("BusinessDB"), QString::fromLatin1(name));
}

// Every record of the table as "field=value" texts, in table order.
QStringList rows(IKTBModel *model, const char *name, const QStringList &fields)
{
    QStringList out;
    KTBTablePtr t = table(model, name);
    for (int i = 0; t && i < t->recordCount(); ++i) {
        KTBRecordPtr r = ktbf::recordAt(t.get(), i);
        QStringList values;
        for (const QString &f : fields)
            values << (r->isNull(f) ? QStringLiteral("-") : r->asString(f));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

struct Converted {
    QTemporaryDir dir;
    QString models;
    QString xml;
    int result = -1;
    // A folder and a document name with Chinese characters and a blank, handed over as GBK.
    Converted(ToolLibrary &tool, const char *fixture)
    {
        models = dir.path() + QStringLiteral("/模型 输出");
        QDir().mkpath(models);
        xml = dir.path() + QStringLiteral("/招标清单.xml");
        QFile::copy(kFixtures + QLatin1Char('/') + QLatin1String(fixture), xml);
        result = tool.toModels(xml, models); // no trailing separator
    }
};
} // namespace

TEST(InterchangeBidRoundTrip, BidDocumentToModelsAndBack)
{
    ToolLibrary tool(kTool);
    ASSERT_TRUE(tool.doXMLFileToKTB && tool.exportKTBToXML) << tool.library.errorString().toStdString();

    Converted utf8(tool, "bid.xml");
    ASSERT_EQ(utf8.result, 0);
    QStringList expected{QStringLiteral("Bid.KTB")};
    for (const QString &id : kUnitWorks)
        expected << QStringLiteral("KCE_%1.ktb").arg(id);
    QStringList written = QDir(utf8.models).entryList(QDir::Files, QDir::Name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);

    // The bid model holds the tree of bid nodes.
    KTBModelPtr bid = openModel(utf8.models + QStringLiteral("/Bid.KTB"));
    const QStringList nodes = rows(bid.get(), "BidNode", {"ID", "NodeType", "BidNodeID", "Name", "Code", "ParentID"});
    ASSERT_EQ(nodes.size(), 6);
    EXPECT_EQ(nodes[0], QStringLiteral("0|0|-|某市综合楼工程|ZB-2024-001|-"));
    EXPECT_EQ(nodes[1], QStringLiteral("1|1|{5A0C1B2E-0001-4C3D-9E8F-0A1B2C3D4E01}|第一标段|BD-01|0"));
    EXPECT_EQ(nodes[3], QStringLiteral("3|2|%1|土建工程|DW-01|1").arg(kUnitWorks[0]));
    EXPECT_EQ(nodes[5], QStringLiteral("5|2|%1|室外工程|DW-03|2").arg(kUnitWorks[2]));
    EXPECT_EQ(ktbf::recordAt(table(bid.get(), "BidNode").get(), 0)->asFloat(QStringLiteral("BuildArea")), 12800.5);

    // The first unit work: Amount = Qty x Price, the repeated code updated in place, the empty
    // Qty left empty, references decoded, the estimate bill taken in, the draft left out.
    KTBModelPtr first = openModel(utf8.models + QStringLiteral("/KCE_%1.ktb").arg(kUnitWorks[0]));
    const QStringList bills = rows(first.get(), "Bill", {"ID", "Code", "Name", "Unit", "Qty", "Price", "Amount"});
    ASSERT_EQ(bills.size(), 6) << bills.join('\n').toStdString();
    EXPECT_EQ(bills[0], QStringLiteral("0|010101001001|平整场地（按实调整）|m2|1250|4.37|5462.5"));
    EXPECT_EQ(bills[1], QStringLiteral("1|010101002001|挖一般土方|m3|1234.567|28.6|35308.6162"));
    EXPECT_TRUE(bills[2].startsWith(QStringLiteral("2|010103001001|回填方|m3|-|15.2|"))) << bills[2].toStdString();
    EXPECT_EQ(bills[3], QStringLiteral("3|010501001001|垫层 & 基础 <C15>|m3|86.4|412.5|35640"));
    EXPECT_EQ(bills[4], QStringLiteral("4|010502001001|矩形柱A|m3|150|498|74700"));
    EXPECT_EQ(bills[5], QStringLiteral("5|ZG-001|钢筋（暂估）|t|1|5200|5200"));
    EXPECT_EQ(ktbf::recordAt(table(first.get(), "Bill").get(), 1)->asString(QStringLiteral("Remark")), QStringLiteral("运距\n1km以内"));
    EXPECT_EQ(rows(first.get(), "Norm", {"BillID", "Code"}),
              QStringList({"0|A1-1", "1|A1-9", "1|A1-45", "3|A4-1"}));
    EXPECT_EQ(rows(first.get(), "ProjectInfo", {"ProjectName", "Remark"}), QStringList({QStringLiteral("综合楼土建|结构：框架\n层数：12")}));

    // The GBK twin gives the same models.
    Converted gbk(tool, "bid-gbk.xml");
    ASSERT_EQ(gbk.result, 0);
    EXPECT_EQ(dumpModel(openModel(gbk.models + QStringLiteral("/Bid.KTB")).get()), dumpModel(bid.get()));
    for (const QString &id : kUnitWorks) {
        const QString name = QStringLiteral("/KCE_%1.ktb").arg(id);
        EXPECT_EQ(dumpModel(openModel(gbk.models + name).get()), dumpModel(openModel(utf8.models + name).get())) << id.toStdString();
    }

    // Back to one document: independent readers accept it, and it is the committed one.
    const QString out = utf8.dir.path() + QStringLiteral("/导出.xml");
    ASSERT_EQ(tool.toXML(utf8.models, out, kToolDir + QStringLiteral("/Rules/BidExportRule.xml"),
                         kToolDir + QStringLiteral("/Rules/SubExportRule.xml")),
              0);
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out});
    ASSERT_TRUE(xmllint.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral(KTB_PYTHON3), {QStringLiteral(INTERCHANGE_BID_TEST_DIR "/export_check.py"), out});
    ASSERT_TRUE(python.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(python.exitCode(), 0) << python.readAll().toStdString();
    EXPECT_EQ(readFile(out), readFile(kFixtures + QStringLiteral("/bid-export.xml")));

    // Read in again, the document gives the same models record by record.
    const QString again = utf8.dir.path() + QStringLiteral("/again");
    QDir().mkpath(again);
    ASSERT_EQ(tool.toModels(out, again + QLatin1Char('/')), 0);
    EXPECT_EQ(dumpModel(openModel(again + QStringLiteral("/Bid.KTB")).get()), dumpModel(bid.get()));
    for (const QString &id : kUnitWorks) {
        const QString name = QStringLiteral("/KCE_%1.ktb").arg(id);
        EXPECT_EQ(dumpModel(openModel(again + name).get()), dumpModel(openModel(utf8.models + name).get())) << id.toStdString();
    }
}

// A priced bid, with the options and cost summaries the pricing flow reads: they reach the models
// and come back through the export, so the document read in again gives the same models.
TEST(InterchangeBidRoundTrip, APricedBidKeepsItsOptionsAndSummaries)
{
    ToolLibrary tool(kTool);
    ASSERT_TRUE(tool.doXMLFileToKTB && tool.exportKTBToXML) << tool.library.errorString().toStdString();
    Converted priced(tool, "bid-priced.xml");
    ASSERT_EQ(priced.result, 0);
    const QStringList units{QStringLiteral("2001"), QStringLiteral("2002")};

    KTBModelPtr bid = openModel(priced.models + QStringLiteral("/Bid.KTB"));
    EXPECT_EQ(rows(bid.get(), "Option", {"Region", "EstiType"}), QStringList{QStringLiteral("sd|1")});
    EXPECT_EQ(rows(bid.get(), "BidNode", {"ID", "PID", "NodeName", "NodeType", "FloorArea", "Amount"}),
              (QStringList{QStringLiteral("0|-|滨河小区投标报价|0|-|50886.3"), QStringLiteral("1|0|1号楼土建|2|1000|30338.3"),
                           QStringLiteral("2|0|2号楼土建|2|800|20548")}));
    KTBModelPtr first = openModel(priced.models + QStringLiteral("/KCE_2001.ktb"));
    EXPECT_EQ(rows(first.get(), "Option", {"NormDBID", "TradeID", "BQTradeID", "BQEstiStyle", "EstiType"}),
              QStringList{QStringLiteral("12|1|1|3|1")});
    EXPECT_EQ(rows(first.get(), "FBFX:BQItem", {"Code", "Description", "Unit", "Quantity", "Rate", "Amount"}),
              (QStringList{QStringLiteral("010101001001|平整场地|m2|1000|3.25|3250"),
                           QStringLiteral("010101002001|挖一般土方|m3|420.5|24.6|10344.3"),
                           QStringLiteral("010501001001|垫层|m3|36.8|455|16744")}));
    EXPECT_EQ(rows(first.get(), "Summary", {"GrossRateTypeID", "CostCode", "Description", "Amount"}),
              QStringList{QStringLiteral("1|ZJ|工程造价|30338.3")});

    const QString out = priced.dir.path() + QStringLiteral("/导出.xml");
    ASSERT_EQ(tool.toXML(priced.models, out, kToolDir + QStringLiteral("/Rules/BidExportRule.xml"),
                         kToolDir + QStringLiteral("/Rules/SubExportRule.xml")),
              0);
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out});
    ASSERT_TRUE(xmllint.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
    const QString again = priced.dir.path() + QStringLiteral("/again");
    QDir().mkpath(again);
    ASSERT_EQ(tool.toModels(out, again), 0);
    EXPECT_EQ(dumpModel(openModel(again + QStringLiteral("/Bid.KTB")).get()), dumpModel(bid.get()));
    for (const QString &id : units) {
        const QString name = QStringLiteral("/KCE_%1.ktb").arg(id);
        EXPECT_EQ(dumpModel(openModel(again + name).get()), dumpModel(openModel(priced.models + name).get())) << id.toStdString();
    }
}

// A bid of 40,000 bills in four unit works: every bill reaches its unit's Bill table and its
// pricing table, each quantity and price the figure its text says (160,000 figures, read in
// order of the document). The texts are made from whole hundredths, so each figure is that
// number of hundredths over 100.
TEST(InterchangeBidRoundTrip, FortyThousandBillsReachTheirModelsEachFigureAsWritten)
{
    ToolLibrary tool(kTool);
    ASSERT_TRUE(tool.doXMLFileToKTB && tool.exportKTBToXML) << tool.library.errorString().toStdString();
    const int units = 4, perUnit = 10000;
    const auto qtyCents = [](int k) { return 100 + (k % 997) * 125; };
    const auto priceCents = [](int k) { return 1000 + (k % 113) * 37; };
    const auto text = [](int cents) { return QByteArray::number(cents / 100) + '.' + QByteArray::number(cents % 100).rightJustified(2, '0'); };
    const auto code = [](int k) { return QStringLiteral("0101%1").arg(10000000 + k); };
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("large.xml")), models = dir.filePath(QStringLiteral("models"));
    QDir().mkpath(models);
    {
        QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JingJiBiao Kind=\"0\" Name=\"large\" Code=\"ZB\">\r\n";
        for (int u = 0; u < units; ++u) {
            doc += "  <UnitWork Kind=\"2\" ID=\"" + QByteArray::number(3001 + u) + "\" Name=\"unit\">\r\n";
            for (int b = 0; b < perUnit; ++b) {
                const int k = u * perUnit + b;
                doc += "    <Bill Code=\"" + code(k).toLatin1() + "\" Name=\"bill\" Unit=\"m3\" Qty=\"" + text(qtyCents(k)) +
                       "\" Price=\"" + text(priceCents(k)) + "\"/>\r\n";
            }
            doc += "  </UnitWork>\r\n";
        }
        doc += "</JingJiBiao>\r\n";
        QFile out(xml);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(doc), doc.size());
    }
    ASSERT_EQ(tool.toModels(xml, models), 0);

    struct Table {
        const char *name, *qty, *price;
    } tables[] = {{"Bill", "Qty", "Price"}, {"FBFX:BQItem", "Quantity", "Rate"}};
    for (int u = 0; u < units; ++u) {
        KTBModelPtr unit = openModel(models + QStringLiteral("/KCE_%1.ktb").arg(3001 + u));
        for (const Table &t : tables) {
            SCOPED_TRACE(QStringLiteral("unit %1, %2").arg(3001 + u).arg(QLatin1String(t.name)).toStdString());
            KTBTablePtr bills = table(unit.get(), t.name);
            ASSERT_TRUE(bills);
            ASSERT_EQ(bills->recordCount(), perUnit);
            for (int b = 0; b < perUnit; ++b) {
                const int k = u * perUnit + b;
                KTBRecordPtr r = ktbf::recordAt(bills.get(), b);
                ASSERT_EQ(r->asString(QStringLiteral("Code")), code(k));
                ASSERT_EQ(r->asFloat(QString::fromLatin1(t.qty)), qtyCents(k) / 100.0) << "bill " << k;
                ASSERT_EQ(r->asFloat(QString::fromLatin1(t.price)), priceCents(k) / 100.0) << "bill " << k;
            }
        }
    }
}

} // namespace interchangebid_roundtrip_test

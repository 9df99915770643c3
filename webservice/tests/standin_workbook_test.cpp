// The stand-in's report downloads as a spreadsheet client reads them: written by the project's
// workbook writer (a deflated package, as QuaZip packs it), numbers stored as numbers with the
// page's number formats, texts as texts.
#include "kwebservicestandin.h"
#include "kwstestclient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_workbook_test {

namespace {

// Runs a python3 script over the workbook's bytes; its standard output, one line a list entry.
QStringList python(const QByteArray &book, const char *script)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("book.xlsx")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(book);
    file.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file.fileName()});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every non-empty cell of the first sheet: "text" or "number#format".
const char kCells[] = "import sys, openpyxl\n"
                      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                      "for row in ws.iter_rows():\n"
                      "    for c in row:\n"
                      "        if c.value is None: continue\n"
                      "        if isinstance(c.value, (int, float)): print(repr(float(c.value)) + '#' + c.number_format)\n"
                      "        else: print('text:' + str(c.value))\n";

// How each part of the package is packed.
const char kPacking[] = "import sys, zipfile\n"
                        "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename + ' ' + str(i.compress_type))\n";

class StandinWorkbookWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        // A pricing project: two indices, one with a share, and two bill items, one of them a
        // supplementary item the check marks.
        auto element = [](const char *code, const char *name, const char *unit, double perM2, double total, double share) {
            return QJsonObject{{"mcisingleprojid", "w1"}, {"modeltype", 1},         {"pbselementcode", code},
                               {"pbselementname", name},  {"unit", unit},            {"unitindex", perM2},
                               {"measurevalue", total},   {"percent", share},        {"denominator", "建筑面积"},
                               {"denominatorvalue", 800}};
        };
        auto bill = [](const char *code, const char *name, double quantity, double rate, int type) {
            return QJsonObject{{"kceprojid", "w1"}, {"kcestructnodeid", "n1"}, {"code", code},      {"description", name},
                               {"unit", "m3"},     {"quantity", quantity},     {"rate", rate},      {"amount", quantity * rate},
                               {"bqitemtype", type}};
        };
        const QJsonArray tables{
            QJsonObject{{"tbname", "tb_mcisingleproj"},
                        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", "w1"}, {"name", "八号楼"}, {"floorarea", 800}}}}},
            QJsonObject{{"tbname", "tb_mciprojpbselement"},
                        {"data", QJsonArray{element("001", "工程造价", "元/m2", 2000, 1600000, 1),
                                            element("001001", "土石方工程", "元/m2", 250, 200000, 0.125)}}},
        };
        const QJsonArray items{
            QJsonObject{{"tbname", "user_kcestructnode"},
                        {"data", QJsonArray{QJsonObject{{"kceprojid", "w1"}, {"kcestructnodeid", "n1"}, {"nodename", "单位一"}}}}},
            QJsonObject{{"tbname", "user_kcebqitem"},
                        {"data", QJsonArray{bill("010101001001", "挖一般土方", 12.5, 40, 0), bill("B01", "补充土方", 2, 100, 1)}}},
        };
        for (const QJsonArray &doc : {tables, items})
            ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do",
                                    kwstest::zlibCompress(QJsonDocument(doc).toJson(QJsonDocument::Compact))).status, 200);
    }

    QByteArray download(const char *path)
    {
        const kwstest::Reply reply = kwstest::get(standin.productUrl() + QLatin1String(path));
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_TRUE(reply.body.startsWith("PK")) << path;
        return reply.body;
    }

    KWebServiceStandin standin;
};

} // namespace

TEST_F(StandinWorkbookWriter, TheCheckReportHoldsNumbersWithThePagesFormats)
{
    const QStringList cells = python(download("mci/userbq!exportExcel.do?mcisingleprojid=w1"), kCells);
    ASSERT_FALSE(cells.isEmpty());
    struct Case {
        const char *what;
        const char *cell;
    };
    // By hand: 12.5 m3 at 40.00 is 500.00; 2 at 100.00 is 200.00; the quantities' column needs one
    // decimal (12.5), so 2 shows as 2.0. The score: 200 of the 700 checked is marked, 100 * 5 / 7 =
    // 71.4, 71 points.
    const Case cases[] = {
        {"the title", "text:八号楼 综合单价体检报告"},
        {"the score's label", "text:体检得分"},
        {"the score, a whole number", "71.0#0"},
        {"a quantity", "12.5#0.0"},
        {"a quantity of the same column", "2.0#0.0"},
        {"a price", "40.0#0.00"},
        {"an amount", "500.0#0.00"},
        {"the marked item's amount", "200.0#0.00"},
        {"the mark", "text:补充项目：综合单价未按定额组价，请复核"},
        {"an index per m2", "2000.0#0.00"},
        {"an index's total", "1600000.0#0.00"},
        {"a share", "0.125#0.00%"},
        {"a whole share", "1.0#0.00%"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(cells.contains(QString::fromUtf8(c.cell))) << c.what << ": " << c.cell << "\n" << cells.join('\n').toStdString();
    // No figure is stored as text (a bill code of twelve digits is a text).
    for (const QString &cell : cells)
        if (cell.startsWith(QLatin1String("text:")) && cell.size() != 5 + 12) {
            bool isNumber = false;
            cell.mid(5).toDouble(&isNumber);
            EXPECT_FALSE(isNumber) << cell.toStdString();
        }
}

TEST_F(StandinWorkbookWriter, TheReviewReportHoldsTheProblemCount)
{
    // 2000.00 元/m2 lies inside 1500～3500, the earthworks' 250.00 inside 50～300: no problem.
    const QStringList cells = python(download("mci/mci-review!exprotReviewReprot.do?tenantid=t-1&mcisingleprojid=w1"), kCells);
    EXPECT_TRUE(cells.contains(QStringLiteral("text:问题指标"))) << cells.join('\n').toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("0.0#0"))) << cells.join('\n').toStdString();
    const kwstest::Reply nums = kwstest::get(standin.productUrl() + "mci/mci-review!qpCheckStep1.do?tenantid=t-1&mcisingleprojid=w1");
    EXPECT_EQ(QJsonDocument::fromJson(nums.body).object().value("nums").toInt(-1), 0);
}

TEST_F(StandinWorkbookWriter, ThePackageIsTheProjectWritersDeflatedOne)
{
    // The project's writer packs its parts through QuaZip, deflated (8); a writer of stored
    // entries (0) is not the project's.
    const QStringList parts = python(download("mci/userbq!exportExcel.do?mcisingleprojid=w1"), kPacking);
    ASSERT_FALSE(parts.isEmpty());
    for (const char *name : {"[Content_Types].xml", "xl/workbook.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml"})
        EXPECT_TRUE(parts.contains(QLatin1String(name) + QStringLiteral(" 8"))) << name << "\n" << parts.join('\n').toStdString();
}

} // namespace standin_workbook_test

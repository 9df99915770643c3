// The stand-in's report downloads as a spreadsheet client reads them: written by the project's
// workbook writer (its package's parts, in its order, deflated as QuaZip packs them), every cell
// at its address, numbers stored as numbers with the page's number formats, texts as texts.
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "ktestsupport.h"
#include "kxlsxbook.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_workbook_test {

namespace {

// Runs a python3 script over the workbook's bytes; its standard output, one line a list entry.
QStringList python(const QByteArray &book, const char *script) { return ktest::pythonOverFile(book, QString::fromUtf8(script)); }

// Every non-empty cell of the first sheet: "<address> text:<text>" or "<address> <number>#<format>".
const char kCells[] = "import sys, openpyxl\n"
                      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                      "for row in ws.iter_rows():\n"
                      "    for c in row:\n"
                      "        if c.value is None: continue\n"
                      "        if isinstance(c.value, (int, float)): v = repr(float(c.value)) + '#' + c.number_format\n"
                      "        else: v = 'text:' + str(c.value)\n"
                      "        print(c.coordinate + ' ' + v)\n";

struct Cell {
    std::string address;
    std::string value; // as kCells prints it
    std::string what;
};

// The sheet holds exactly these cells, each at its address: a figure written as a text, or
// written to another cell, or a cell more or less, fails. A text that reads as a number is
// only where the table says so (a bill code).
void expectCells(const QStringList &printed, const std::vector<Cell> &cells)
{
    QMap<QString, QString> held;
    for (const QString &line : printed) {
        const int space = line.indexOf(QLatin1Char(' '));
        held.insert(line.left(space), line.mid(space + 1));
    }
    const std::string all = printed.join(QLatin1Char('\n')).toStdString();
    const QString empty = QStringLiteral("<empty>");
    for (const Cell &c : cells)
        EXPECT_EQ(held.value(QString::fromStdString(c.address), empty).toStdString(), c.value)
            << c.what << " at " << c.address << "\n" << all;
    std::map<std::string, std::string> listed;
    for (const Cell &c : cells)
        listed[c.address] = c.value;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const auto listedAs = listed.find(it.key().toStdString());
        EXPECT_TRUE(listedAs != listed.end()) << "a cell more: " << it.key().toStdString() << " " << it.value().toStdString();
        bool isNumber = false;
        if (it.value().startsWith(QLatin1String("text:")))
            it.value().mid(5).toDouble(&isNumber);
        EXPECT_FALSE(isNumber && (listedAs == listed.end() || listedAs->second.compare(0, 5, "text:") != 0))
            << "a figure stored as text at " << it.key().toStdString() << ": " << it.value().toStdString();
    }
}

// How each part of the package is packed.
const char kPacking[] = "import sys, zipfile\n"
                        "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(i.filename + ' ' + str(i.compress_type))\n";

class StandinWorkbookWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        uploadDay = QDate::currentDate();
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

    // The day the stand-in received the project, which its reports show: the day of the upload,
    // or the next when midnight fell in between.
    std::string receivedDay(const QStringList &cells) const
    {
        const QString at = QStringLiteral("C4 text:") + uploadDay.toString(Qt::ISODate);
        const QDate day = cells.contains(at) ? uploadDay : QDate::currentDate();
        return "text:" + day.toString(Qt::ISODate).toStdString();
    }

    KWebServiceStandin standin;
    QDate uploadDay;
};

} // namespace

// The head of both reports: the title, the project's facts and the figures the pages state. By
// hand: the check marks one of the two bill items (the supplementary one) and scores 200 of the
// 700 checked as marked, 100 * 5 / 7 = 71.4, 71 points; 2000.00 元/m2 lies inside 1500～3500 and
// the earthworks' 250.00 inside 50～300, no index outside its range.
std::vector<Cell> headCells(const char *title, const std::string &day)
{
    return {
        {"A1", title, "the title"},
        {"A3", "text:工程名称", "a fact's heading"},
        {"B3", "text:建筑面积", "a fact's heading"},
        {"C3", "text:日期", "a fact's heading"},
        {"A4", "text:八号楼", "the project's name"},
        {"B4", "text:800 m2", "the floor area, a text with its unit"},
        {"C4", day, "the day the stand-in received it"},
        {"A6", "text:体检得分", "the score's label"},
        {"B6", "71.0#0", "the score, a whole number"},
        {"C6", "text:分", "the score's unit"},
        {"A7", "text:清单组价问题", "the marked items' label"},
        {"B7", "1.0#0", "the marked items"},
        {"C7", "text:项", "their unit"},
        {"A8", "text:问题指标", "the problems' label"},
        {"B8", "0.0#0", "the indices outside their range"},
        {"C8", "text:项", "their unit"},
    };
}

// The indices table from its title's row on: 2000.00 元/m2 of 800 m2 is 1,600,000.00, all of the
// cost; the earthworks' 250.00 of 800 m2 is 200,000.00, 200,000 / 1,600,000 = 12.5 %; the rest,
// 1,600,000 - 200,000 = 1,400,000.00, is the other cost: 1,400,000 / 800 = 1,750.00 元/m2, 87.5 %,
// with no range of its own.
std::vector<Cell> indexCells(int title)
{
    auto at = [](const char *column, int row) { return column + std::to_string(row); };
    const int h = title + 1, a = title + 2, b = title + 3, o = title + 4;
    return {
        {at("A", title), "text:单项工程造价指标", "the table's title"},
        {at("A", h), "text:指标名称", "a heading"},
        {at("B", h), "text:单位", "a heading"},
        {at("C", h), "text:单方指标", "a heading"},
        {at("D", h), "text:合计", "a heading"},
        {at("E", h), "text:占比", "a heading"},
        {at("F", h), "text:计算口径", "a heading"},
        {at("G", h), "text:参考区间", "a heading"},
        {at("A", a), "text:工程造价", "an index"},
        {at("B", a), "text:元/m2", "its unit"},
        {at("C", a), "2000.0#0.00", "an index per m2"},
        {at("D", a), "1600000.0#0.00", "an index's total"},
        {at("E", a), "1.0#0.00%", "a whole share"},
        {at("F", a), "text:建筑面积 800", "its basis"},
        {at("G", a), "text:1500.00～3500.00", "its range"},
        {at("A", b), "text:土石方工程", "an index"},
        {at("B", b), "text:元/m2", "its unit"},
        {at("C", b), "250.0#0.00", "an index per m2"},
        {at("D", b), "200000.0#0.00", "an index's total"},
        {at("E", b), "0.125#0.00%", "a share"},
        {at("F", b), "text:建筑面积 800", "its basis"},
        {at("G", b), "text:50.00～300.00", "its range"},
        {at("A", o), "text:其他工程造价", "the rest of the cost"},
        {at("B", o), "text:元/m2", "its unit"},
        {at("C", o), "1750.0#0.00", "the rest per m2"},
        {at("D", o), "1400000.0#0.00", "the rest's total"},
        {at("E", o), "0.875#0.00%", "the rest's share"},
        {at("F", o), "text:建筑面积 800", "its basis"},
    };
}

TEST_F(StandinWorkbookWriter, TheCheckReportHoldsNumbersWithThePagesFormats)
{
    const QStringList cells = python(download("mci/userbq!exportExcel.do?mcisingleprojid=w1"), kCells);
    ASSERT_FALSE(cells.isEmpty());
    // By hand: 12.5 m3 at 40.00 is 500.00; 2 at 100.00 is 200.00; the quantities' column needs one
    // decimal (12.5), so 2 shows as 2.0. Rows: the title, a blank row, the facts and their row, a
    // blank row, the three figures, a blank row, then each table (its title, headings, rows) and a
    // blank row after it.
    std::vector<Cell> expected = headCells("text:八号楼 综合单价体检报告", receivedDay(cells));
    const std::vector<Cell> items = {
        {"A10", "text:分部分项清单 · 单位一", "the bill's title"},
        {"A11", "text:项目编码", "a heading"},
        {"B11", "text:项目名称", "a heading"},
        {"C11", "text:单位", "a heading"},
        {"D11", "text:工程量", "a heading"},
        {"E11", "text:综合单价", "a heading"},
        {"F11", "text:合价", "a heading"},
        {"G11", "text:体检结果", "a heading"},
        {"A12", "text:010101001001", "a bill code of twelve digits, a text"},
        {"B12", "text:挖一般土方", "a name"},
        {"C12", "text:m3", "a unit"},
        {"D12", "12.5#0.0", "a quantity"},
        {"E12", "40.0#0.00", "a price"},
        {"F12", "500.0#0.00", "an amount"},
        {"A13", "text:B01", "a code"},
        {"B13", "text:补充土方", "a name"},
        {"C13", "text:m3", "a unit"},
        {"D13", "2.0#0.0", "a quantity of the same column"},
        {"E13", "100.0#0.00", "a price"},
        {"F13", "200.0#0.00", "the marked item's amount"},
        {"G13", "text:补充项目：综合单价未按定额组价，请复核", "the mark"},
    };
    expected.insert(expected.end(), items.begin(), items.end());
    const std::vector<Cell> indices = indexCells(15);
    expected.insert(expected.end(), indices.begin(), indices.end());
    expectCells(cells, expected);
}

TEST_F(StandinWorkbookWriter, TheReviewReportHoldsTheProblemCount)
{
    // No index lies outside its range, so no problems' table comes before the indices.
    const QStringList cells = python(download("mci/mci-review!exprotReviewReprot.do?tenantid=t-1&mcisingleprojid=w1"), kCells);
    ASSERT_FALSE(cells.isEmpty());
    std::vector<Cell> expected = headCells("text:八号楼 审核报告", receivedDay(cells));
    const std::vector<Cell> indices = indexCells(10);
    expected.insert(expected.end(), indices.begin(), indices.end());
    expectCells(cells, expected);
    const kwstest::Reply nums = kwstest::get(standin.productUrl() + "mci/mci-review!qpCheckStep1.do?tenantid=t-1&mcisingleprojid=w1");
    EXPECT_EQ(QJsonDocument::fromJson(nums.body).object().value("nums").toInt(-1), 0);
}

TEST_F(StandinWorkbookWriter, ThePackageIsTheProjectWritersDeflatedOne)
{
    // The project's writer lays a book of one sheet out in these parts, in this order, each
    // deflated (8): a book it made here, and the download. Another writer names other parts
    // (document properties, a theme, shared strings) or orders them otherwise.
    KXlsxBook reference;
    KXlsxSheet *sheet = reference.addSheet(QStringLiteral("体检报告"));
    KXlsxFormat *format = reference.addFormat();
    format->setNumberFormat(QStringLiteral("0.00"));
    sheet->writeString(0, 0, QStringLiteral("八号楼"));
    sheet->writeNumber(1, 0, 1.5, format);
    const QStringList own = python(reference.toBytes(), kPacking);
    EXPECT_EQ(own, (QStringList{"[Content_Types].xml 8", "_rels/.rels 8", "xl/workbook.xml 8", "xl/_rels/workbook.xml.rels 8",
                                "xl/styles.xml 8", "xl/worksheets/sheet1.xml 8"}));
    for (const char *path : {"mci/userbq!exportExcel.do?mcisingleprojid=w1",
                             "mci/mci-review!exprotReviewReprot.do?tenantid=t-1&mcisingleprojid=w1"})
        EXPECT_EQ(python(download(path), kPacking), own) << path;
}

} // namespace standin_workbook_test

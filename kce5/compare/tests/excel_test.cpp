// The workbook export and the comparison workbook, read back with openpyxl.
#include "kxlsxread.h"

#include "compare/kcompareexceldatasource.h"
#include "compare/kcomparemodelmanager.h"
#include "compare/kexportcompareresult.h"
#include "service/kservicesettings.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include "kxlsxbook.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace excel_test {

namespace {

// A grid of sheets whose cells name themselves.
class GridSource : public KExcelDatasource {
public:
    // Each pair is columns first, then rows: {3, 4} is a sheet of three columns and four rows. The
    // flag behind destroyed is written by the destructor, so it has to outlive the source; null
    // means nobody is watching.
    GridSource(QList<QPair<int, int>> sheets, bool *destroyed = nullptr)
        : m_sheets(std::move(sheets))
        , m_destroyed(destroyed)
    {
    }
    ~GridSource() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    QString getExcelName() override { return QStringLiteral("grid"); }
    int sheetCount() override { return m_sheets.size(); }
    // A sheet without an entry in names falls back to S0, S1 and so on, so a test sets names only
    // when the name itself matters.
    QString sheetName(int s) override { return names.value(s, QStringLiteral("S%1").arg(s)); }
    int colCount(int s) override { return m_sheets.at(s).first; }
    int rowCount(int s) override { return m_sheets.at(s).second; }
    int rowHeight(int, int r) override { return r == 0 ? 45 : 23; }
    int colWidth(int, int c) override { return 10 + c; }
    // Sheet, row and column, all from zero: 1:3:2 is the third column of the fourth row on the
    // second sheet. A cell written to the wrong place or the wrong sheet shows in its text.
    QString getCellData(int s, int r, int c) override { return QStringLiteral("%1:%2:%3").arg(s).arg(r).arg(c); }
    void cellFormat(KXlsxFormat *format, KXlsxFont *font, int, int r, int) override
    {
        format->setSolidFill(r == 0 ? 50 : 9);
        if (r == 0)
            font->setBold();
    }
    QStringList names;

private:
    QList<QPair<int, int>> m_sheets;
    bool *m_destroyed;
};

// Answers the exporter's question for a file name while it lives, and keeps what the exporter
// asked with. The hook is shared by all exporters, so the destructor takes it out again; two of
// these must not overlap, since the first to go would remove the other's hook.
struct Hook {
    explicit Hook(QString answer)
    {
        // The callback writes into this object through the captured pointer, so the object must
        // stay where it was built for as long as the hook is set. The answer is captured by value.
        KExportCompareResult::setSaveFileHook([this, answer](const QString &t, const QString &n, const QString &f) {
            title = t;
            name = n;
            filter = f;
            return answer;
        });
    }
    ~Hook() { KExportCompareResult::setSaveFileHook({}); }
    QString title, name, filter;
};

// An index beyond the last sheet gives an empty object, so a missing sheet shows up as failed
// comparisons instead of a crash.
QJsonObject sheetOf(const QJsonObject &book, int i)
{
    return book.value("sheets").toArray().at(i).toObject();
}

// A missing sheet, cell or value, or a value that is not a string, comes back as an empty string.
// An expectation of empty text therefore cannot tell a blank cell from an absent one.
QString cell(const QJsonObject &sheet, const char *ref)
{
    return sheet.value("cells").toObject().value(ref).toObject().value("v").toString();
}

} // namespace

TEST(CompareExcelExport, LayoutFooterAndSuffix)
{
    QTemporaryDir folder;
    // The footer's last cell, G7 below, is expected to hold this address, so it is set before the
    // first export.
    kce5settings::setSiteUrl(QStringLiteral("http://127.0.0.1/site"));
    KExportCompareResult exporter(nullptr, true);
    auto *grid = new GridSource({{3, 4}, {3, 4}});
    exporter.setDatasource(grid);
    {
        Hook hook(folder.filePath("two.xlsx"));
        ASSERT_TRUE(exporter.exportExcel());
        EXPECT_EQ(hook.title, "导出指标表");
        EXPECT_EQ(hook.name, "grid");
        EXPECT_EQ(hook.filter, "*.xlsx");
    }
    EXPECT_EQ(exporter.lastPath(), folder.filePath("two.xlsx"));
    const QJsonObject book = kxr::read(folder.filePath("two.xlsx"));
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    ASSERT_EQ(book.value("sheets").toArray().size(), 2);
    for (int s = 0; s < 2; ++s) {
        const QJsonObject sheet = sheetOf(book, s);
        // The grid starts at B2, so three columns and four rows fill B2 to D5. Row 6 stays blank,
        // and the footer in row 7 reaches out to G, which makes the used range B2:G7.
        EXPECT_EQ(sheet.value("range").toString(), "B2:G7");
        EXPECT_EQ(cell(sheet, "B2"), QStringLiteral("%1:0:0").arg(s));
        EXPECT_EQ(cell(sheet, "D5"), QStringLiteral("%1:3:2").arg(s));
        EXPECT_EQ(cell(sheet, "E7"), "欢迎访问科尔万指标信息平台");
        EXPECT_EQ(cell(sheet, "G7"), "http://127.0.0.1/site");
        EXPECT_TRUE(sheet.value("cells").toObject().value("B2").toObject().value("bold").toBool());
        EXPECT_EQ(sheet.value("cells").toObject().value("B2").toObject().value("fill").toString(), "FF99CC00");
        // Heights are keyed by the workbook's row numbers: its row 2 is the source's row 0, with a
        // height of 45.
        EXPECT_EQ(sheet.value("heights").toObject().value("2").toDouble(), 45);
        EXPECT_EQ(sheet.value("heights").toObject().value("3").toDouble(), 23);
        EXPECT_TRUE(sheet.value("grid").toBool());
        EXPECT_TRUE(sheet.value("hcenter").toBool());
        EXPECT_TRUE(sheet.value("vcenter").toBool());
    }

    // A sheet without columns still gets its settings and the footer; names the library refuses
    // are made valid.
    auto *empty = new GridSource({{0, 1}, {1, 1}});
    // Excel forbids slashes and colons in a sheet name and allows 31 characters at most. The first
    // name should come back with underscores, the second cut from 40 to 31.
    empty->names = QStringList{QStringLiteral("a/b:c"), QString(40, QLatin1Char('x'))};
    exporter.setDatasource(empty);
    // The path has no suffix, so the exporter has to add .xlsx itself. The footer follows the row
    // count: one row at 2, a blank row 3, footer in row 4.
    ASSERT_TRUE(exporter.exportTo(folder.filePath("empty")));
    EXPECT_TRUE(QFile::exists(folder.filePath("empty.xlsx")));
    const QJsonObject second = kxr::read(folder.filePath("empty.xlsx"));
    ASSERT_FALSE(second.contains("error")) << second.value("error").toString().toStdString();
    const QJsonObject first = sheetOf(second, 0);
    EXPECT_EQ(first.value("name").toString(), "a_b_c");
    EXPECT_EQ(cell(first, "E4"), "欢迎访问科尔万指标信息平台");
    EXPECT_TRUE(first.value("grid").toBool());
    EXPECT_TRUE(first.value("hcenter").toBool());
    EXPECT_EQ(sheetOf(second, 1).value("name").toString().size(), 31);

    // The chosen name keeps its suffix; a cancel writes nothing; a failed save says so.
    {
        // The suffix has to be recognised whatever its case; a comparison that minds the case
        // would write x.XLSX.xlsx instead.
        Hook hook(folder.filePath("x.XLSX"));
        ASSERT_TRUE(exporter.exportExcel());
        EXPECT_EQ(exporter.lastPath(), folder.filePath("x.XLSX"));
        EXPECT_FALSE(QFile::exists(folder.filePath("x.XLSX.xlsx")));
    }
    {
        // An empty answer is a cancelled dialog, which counts as success and leaves the last path
        // alone. The braces are needed: with round brackets this line would declare a function and
        // no hook would be set.
        Hook hook{QString()};
        EXPECT_TRUE(exporter.exportExcel());
        EXPECT_EQ(exporter.lastPath(), folder.filePath("x.XLSX"));
    }
    // The log path is global. It points into the temporary folder only for the failing export and
    // is cleared afterwards, so that later tests do not log into a deleted folder.
    g_strLogPathFileName = folder.filePath("kce5.log");
    EXPECT_FALSE(exporter.exportTo(folder.filePath("missing/folder/y.xlsx")));
    QFile log(g_strLogPathFileName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("y.xlsx"));
    g_strLogPathFileName.clear();
    // An owning exporter destroys the data source it replaces, never the current one.
    exporter.setDatasource(nullptr);
}

TEST(CompareExcelExport, OwnershipOfTheDataSource)
{
    bool firstGone = false, secondGone = false, thirdGone = false;
    auto *first = new GridSource({}, &firstGone);
    auto *second = new GridSource({}, &secondGone);
    {
        KExportCompareResult owning(nullptr, true);
        owning.setDatasource(first);
        owning.setDatasource(second);
        EXPECT_TRUE(firstGone);
        EXPECT_FALSE(secondGone);
    }
    // Checked after the owning exporter has gone: its destructor leaves the current source alive,
    // which is why the second source can be used again below and has to be deleted by hand.
    EXPECT_FALSE(secondGone);
    auto *third = new GridSource({}, &thirdGone);
    {
        KExportCompareResult plain(nullptr, false);
        plain.setDatasource(second);
        plain.setDatasource(third);
        EXPECT_FALSE(secondGone);
    }
    EXPECT_FALSE(thirdGone);
    delete second;
    delete third;
}

namespace {

// The 13 columns are the 08 values with 13 appended, so 0104 becomes 010413. The records below
// carry the 08 names, so a lookup that took the wrong column would find nothing.
QJsonObject entry(const QString &pname, const QString &pbsname, int modelType, const QString &code, const QString &n08,
                  const QString &c08, int ord, const QString &remark = QString())
{
    return QJsonObject{{"pname", pname},     {"pbsname", pbsname}, {"remark", remark},          {"modeltype", modelType},
                       {"elementcode", code}, {"pbsname08", n08},   {"pbsname13", n08 + "13"}, {"pbselementcode08", c08},
                       {"pbselementcode13", c08 + "13"}, {"ord", ord}};
}

// Each entry names its parent first and itself second. Model type 1 feeds the price sheet and type
// 2 the quantity sheet. 土石方 and 砌筑 share order 2 on purpose, to pin down how ties are sorted.
QJsonArray comparisonModel()
{
    return QJsonArray{
        entry("分部分项", "土建", 1, "001", "土建08", "01", 1),
        entry("土建", "土石方", 1, "001001", "土石方08", "0101", 2),
        entry("土建", "砌筑", 1, "001002", "砌筑08", "0104", 2),
        entry("分部分项", "主体", 2, "", "", "", 4, "trade"),
        entry("主体", "混凝土", 2, "Q001001", "混凝土08", "0105", 5),
        entry("主体", "钢筋", 2, "Q001002", "钢筋08", "0106", 6),
        // A title that is its own child.
        entry("土建", "环", 1, "001009", "环b08", "0109", 9),
        entry("环", "环", 1, "001009", "环08", "0901", 9),
    };
}

KMatchResultChildRecord *record(int modelType, const QString &name, const QString &code, double measure,
                                double unitIndex = 0, const QString &unit = QString())
{
    auto *r = new KMatchResultChildRecord;
    r->modeltype = modelType;
    r->pbselementname = name;
    r->pbselementcode = code;
    r->measurevalue = measure;
    r->unitindex = unitIndex;
    r->unit = unit;
    return r;
}

// One comparison window of three files, registered while the object lives.
struct Window {
    Window()
    {
        table = new KThreadDataHash;
        auto add = [this](const QString &id, const QString &name, double area, QList<KMatchResultChildRecord *> records) {
            auto *data = new KThreadData;
            data->uuid = id;
            data->matchResult->name = name;
            data->matchResult->unitprice = 1234.5;
            data->matchResult->floorarea = area;
            data->matchResult->bqEstiStyle = 2;
            data->matchResult->results = records;
            table->insert(id, data);
        };
        // With an area of 100 the first element comes to (1000 + 500) / 100 = 15.00 and the second
        // to 200 / 100 = 2.00, so their trade shows 17.00. The two records of 5 belong to the
        // looping title; counting either would add 0.05 to that sum.
        add("job-a", "工程A", 100,
            {record(1, "土石方08", "0101", 1000), record(1, "土石方08", "0101", 500), record(1, "砌筑08", "0104", 200),
             record(1, "环b08", "0109", 5), record(1, "环08", "0901", 5), record(2, "混凝土08", "010501", 0, 0.35, "m3"),
             record(2, "钢筋08", "010515001", 0, 0.9, "t")});
        add("job-b", "工程B", 100, {});
        // The same elements in the same order, so the rows do not depend on the file order.
        add("job-c", "工程C", 0, {record(1, "土石方08", "0101", 50), record(1, "砌筑08", "0104", 50)});
        // This id is the member, which is initialised before the constructor's body runs; the
        // lambda's parameter of the same name is another variable.
        g_pMapCompareThreadData->insert(id, table);
    }
    // The table leaves the global map before anything is freed, so a lookup by window id cannot
    // reach deleted records.
    ~Window()
    {
        g_pMapCompareThreadData->remove(id);
        for (KThreadData *data : table->values())
            delete data;
        delete table;
    }
    QString id = QStringLiteral("window-1");
    KThreadDataHash *table;
};

} // namespace

TEST(CompareExcelDatasource, Cases)
{
    // The model manager is a shared instance. Dropping it first keeps out a model loaded by an
    // earlier test, and the call at the end does the same for later ones. The model has to be in
    // place before a source reloads.
    KCompareModelManager::freeInstance();
    KCompareModelManager::getInstance()->onLoadModelStatus(comparisonModel());
    {
        // An unknown window: only the corner cell, and the plain name.
        KCompareExcelDatasource unknown(QStringLiteral("no-such-window"));
        unknown.reload();
        EXPECT_EQ(unknown.getExcelName(), "对比结果");
        EXPECT_EQ(unknown.colCount(0), 1);
        EXPECT_EQ(unknown.rowCount(0), 1);
        EXPECT_EQ(unknown.rowCount(1), 1);
        EXPECT_EQ(unknown.getCellData(0, 0, 0), "            工程名称\r\n指标项");
    }
    Window window;
    KCompareExcelDatasource source(window.id);
    source.reload();
    // The file without child records has no column.
    ASSERT_EQ(source.colCount(0), 3);
    // Which file comes first is not fixed, so the columns are found by their heading and the
    // expectations go through a and c.
    int a = 1, c = 2;
    if (source.getCellData(0, 0, 1) != "工程A")
        std::swap(a, c);
    EXPECT_EQ(source.getCellData(0, 0, a), "工程A");
    EXPECT_EQ(source.getCellData(0, 0, c), "工程C");

    QStringList priceRows;
    for (int r = 1; r < source.rowCount(0); ++r)
        priceRows << source.getCellData(0, r, 0);
    // Equal orders in reverse of their introduction; the looping title ends.
    EXPECT_EQ(priceRows, (QStringList{"工程总造价", "土建", "砌筑", "土石方"}));
    struct Cell {
        int sheet, row;
        int *col;
        const char *text;
    };
    // Rows follow the list above: 1 is the total, 2 the trade, 3 砌筑 and 4 土石方. The total is the
    // unit price as it stands, so 工程C shows it even with an area of zero, where the element
    // indexes become a dash.
    const Cell cells[] = {
        {0, 1, &a, "1234.50"}, {0, 1, &c, "1234.50"},
        {0, 2, &a, "17.00"},   // the trade sums its elements
        {0, 4, &a, "15.00"},   // two records of one element add up
        {0, 3, &a, "2.00"},
        {0, 3, &c, "-"},       // no floor area: no index
        {0, 4, &c, "-"},
        {1, 1, &a, ""},        // a trade row
        {1, 2, &a, "0.35"},
        {1, 2, &c, "-"},       // absent from the project
    };
    for (const Cell &x : cells)
        EXPECT_EQ(source.getCellData(x.sheet, x.row, *x.col), x.text) << x.sheet << " " << x.row << " " << *x.col;
    // A quantity record with a nine-character code adds its trade only.
    ASSERT_EQ(source.rowCount(1), 3);
    EXPECT_EQ(source.getCellData(1, 1, 0), "主体");
    EXPECT_EQ(source.getCellData(1, 2, 0), "混凝土(m3)");
    // There is no sheet 2 and no row 9; a position outside the table answers with a dash, and a
    // column past the last one has width 0.
    EXPECT_EQ(source.getCellData(2, 0, 0), "-");
    EXPECT_EQ(source.getCellData(0, 9, 0), "-");
    EXPECT_EQ(source.colWidth(0, 0), 30);
    EXPECT_EQ(source.colWidth(0, a), 23);
    EXPECT_EQ(source.colWidth(0, 3), 0);

    // The copy answers alike.
    KCompareExcelDatasource copy = source;
    EXPECT_EQ(copy.getCellData(0, 2, a), "17.00");

    // Through the exporter into a workbook.
    QTemporaryDir folder;
    // The source lives on the stack, so the exporter must not own it: an owning one would delete
    // it on being given another source.
    KExportCompareResult exporter(nullptr, false);
    exporter.setDatasource(&source);
    ASSERT_TRUE(exporter.exportTo(folder.filePath("compare.xlsx")));
    const QJsonObject book = kxr::read(folder.filePath("compare.xlsx"));
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonObject price = sheetOf(book, 0);
    EXPECT_EQ(price.value("name").toString(), "价指标");
    EXPECT_EQ(sheetOf(book, 1).value("name").toString(), "量指标");
    const QJsonObject cellsOut = price.value("cells").toObject();
    const QJsonObject corner = cellsOut.value("B2").toObject();
    EXPECT_TRUE(corner.value("diag").toBool());
    EXPECT_TRUE(corner.value("wrap").toBool());
    EXPECT_TRUE(corner.value("bold").toBool());
    EXPECT_EQ(corner.value("fill").toString(), "FF99CC00");
    // B3, B4 and B5 are the total, the trade and an element, one level of indent apart. Titles are
    // aligned left and figures centred.
    EXPECT_EQ(cellsOut.value("B3").toObject().value("fill").toString(), "FFFFFFCC");
    EXPECT_EQ(cellsOut.value("B3").toObject().value("indent").toInt(), 0);
    EXPECT_EQ(cellsOut.value("B4").toObject().value("fill").toString(), "FFC0C0C0");
    EXPECT_EQ(cellsOut.value("B4").toObject().value("indent").toInt(), 1);
    EXPECT_EQ(cellsOut.value("B5").toObject().value("indent").toInt(), 2);
    EXPECT_EQ(cellsOut.value("B5").toObject().value("h").toString(), "left");
    EXPECT_EQ(cellsOut.value("C5").toObject().value("h").toString(), "center");
    // The source asks for 30; the width stored in the workbook may be a fraction larger, hence a
    // range and not an exact value.
    const double width = price.value("widths").toObject().value("B").toDouble();
    EXPECT_GE(width, 30);
    EXPECT_LT(width, 31);
    // A heading and four rows fill rows 2 to 6, row 7 is blank and the footer lands in row 8.
    EXPECT_EQ(cell(price, "E8"), "欢迎访问科尔万指标信息平台");
    KCompareModelManager::freeInstance();
}

} // namespace excel_test

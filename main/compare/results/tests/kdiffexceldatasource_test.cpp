// The comparison workbook's data source over a small comparison model and hand-made match
// results, and the workbook it makes as a spreadsheet reader sees it.
#include "kdiffexceldatasource.h"
#include "kbyhand.h"
#include "kxlsxread.h"
#include "resulttestsupport.h"

#include "compare/kcompareexceldatasource.h"
#include "compare/kcomparemodelmanager.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffexceldatasource_test {

namespace {

// Builds one entry of the comparison model. The keys ending in 08 and 13 get the same name and
// code, so the expected rows do not depend on which of the two pairs is read. The texts are UTF-8
// literals, hence fromUtf8 throughout.
QJsonObject entry(int type, const char *name, const char *parent, const char *name08, const char *code08, const char *code, int order)
{
    return QJsonObject{{"modeltype", type},
                       {"pbsname", QString::fromUtf8(name)},
                       {"pname", QString::fromUtf8(parent)},
                       {"pbsname08", QString::fromUtf8(name08)},
                       {"pbsname13", QString::fromUtf8(name08)},
                       {"pbselementcode08", QString::fromUtf8(code08)},
                       {"pbselementcode13", QString::fromUtf8(code08)},
                       {"elementcode", QString::fromUtf8(code)},
                       {"ord", order}};
}

void loadModel(const QJsonArray &array)
{
    // The manager is one shared instance; freeing it first keeps the entries of an earlier test
    // out of this one.
    KCompareModelManager::freeInstance();
    KCompareModelManager::getInstance()->onLoadModelStatus(array);
}

// One trade with two elements for prices; two quantity trades.
void usualModel()
{
    // An entry has a name of its own and a standard name: match records carry the standard one
    // (土方工程), while the sheet's row shows the entry's own (土石方). The quantity entries are listed
    // with elements before their trades on purpose; the rows must still come out trade first.
    loadModel({entry(1, "土建", "分部分项", "土建", "01", "001", 1), entry(1, "土石方", "土建", "土方工程", "0101", "001001", 2),
               entry(1, "砌筑", "土建", "砌筑工程", "0104", "001002", 3), entry(2, "混凝土量", "土建量", "混凝土", "", "010001", 2),
               entry(2, "土建量", "量", "土建量", "", "010", 1), entry(2, "钢筋量", "安装量", "钢筋", "", "020001", 4),
               entry(2, "安装量", "量", "安装量", "", "020", 3)});
}

// Builds a project's match result by hand. The result sits behind a pointer, and the data source
// is handed the bare address, so a Match has to outlive the source that reads it.
struct Match {
    std::unique_ptr<KMatchResult> match = std::make_unique<KMatchResult>();
    Match(const char *name, double area, double price)
    {
        match->name = QString::fromUtf8(name);
        match->floorarea = area;
        match->unitprice = price;
        match->bqEstiStyle = 2;
    }
    // Adds one record and returns the Match, so that calls can be chained. Price records (type 1)
    // give their amount in measure, which the source divides by the floor area; quantity records
    // (type 2) give a finished unitIndex and leave measure at 0.
    Match &add(int type, const char *name, const char *code, double measure, double unitIndex = 0, const char *unit = "")
    {
        auto *r = new KMatchResultChildRecord;
        r->modeltype = type;
        r->pbselementname = QString::fromUtf8(name);
        r->pbselementcode = QString::fromUtf8(code);
        r->measurevalue = measure;
        r->unitindex = unitIndex;
        r->unit = QString::fromUtf8(unit);
        match->results << r;
        return *this;
    }
};

// Turns a sheet into one string per row with the cells joined by a bar, so a whole sheet is
// compared at once. An empty cell leaves nothing between the bars, as in "土建量||", whereas a
// missing figure reads "-".
QStringList sheetRows(KDiffExcelDatasource &source, int sheet)
{
    QStringList out;
    for (int r = 0; r < source.rowCount(sheet); ++r) {
        QStringList cells;
        for (int c = 0; c < source.colCount(sheet); ++c)
            cells << source.getCellData(sheet, r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

TEST(DiffExcelDatasource, SheetsRowsAndValues)
{
    kresulttest::App app;
    usualModel();
    Match a("甲工程", 100, 1234.5), empty("空工程", 10, 1), b("乙工程", 0.5, 2000);
    // Over 100 m2 the amounts 1000 and 500 give 10.00 and 5.00, and their trade 15.00. The record
    // 0199 matches no entry of the model and must not count: with its 7 the trade would show
    // 15.07.
    a.add(1, "土方工程", "0101", 1000).add(1, "砌筑工程", "0104", 500).add(1, "未知", "0199", 7);
    a.add(2, "混凝土", "010001", 0, 0.45, "m3/m2").add(2, "钢筋", "020", 0, 9, "kg/m2");
    // Over 0.5 m2 the amount 10 gives 20.00. Of the two concrete records only the one with the
    // model's code 010001 counts, so the row shows 0.30 and neither 0.90 nor the sum 1.20.
    b.add(1, "土方工程", "0101", 10).add(2, "混凝土", "010001", 0, 0.3, "m3/m2").add(2, "混凝土", "010002", 0, 0.9, "m3/m2");
    KDiffExcelDatasource source;
    source.setMatchResults({a.match.get(), empty.match.get(), b.match.get()});
    source.reload();
    EXPECT_EQ(source.sheetCount(), 2);
    EXPECT_EQ(source.sheetName(0), QStringLiteral("价指标"));
    EXPECT_EQ(source.sheetName(1), QStringLiteral("量指标"));
    // A sheet number past the end gives an empty name. The workbook's name below comes from 乙工程,
    // the last project in the list.
    EXPECT_EQ(source.sheetName(2), QString());
    EXPECT_EQ(source.getExcelName(), QStringLiteral("乙工程对比结果"));
    // The project without records takes no column; the others keep their own index.
    EXPECT_EQ(source.columnKeys(), (QStringList{"0", "2"}));
    // 乙工程 has no record for 砌筑 and shows "-" there, while its trade still totals what it has:
    // 20.00. The project's unit price in row 1 is shown as given, not divided by the area.
    EXPECT_EQ(sheetRows(source, 0), (QStringList{"            工程名称\r\n指标项|甲工程|乙工程", "总平米造价|1234.50|2000.00",
                                                  "土建|15.00|20.00", "土石方|10.00|20.00", "砌筑|5.00|-"}));
    // 钢筋 has a three-character code: no row of its own, but its trade is a section.
    EXPECT_EQ(sheetRows(source, 1),
              (QStringList{"            工程名称\r\n指标项|甲工程|乙工程", "土建量||", "混凝土量(m3/m2)|0.45|0.30", "安装量||"}));
    EXPECT_EQ(source.rowHeight(0, 0), 45);
    EXPECT_EQ(source.rowHeight(1, 3), 23);
    EXPECT_EQ(source.colWidth(0, 0), 30);
    EXPECT_EQ(source.colWidth(0, 1), 23);
    // Column 3 lies past the label and the two projects, so its width is 0. Cells outside the
    // table, by sheet or by row, read "-" just as a missing figure does.
    EXPECT_EQ(source.colWidth(0, 3), 0);
    EXPECT_EQ(source.getCellData(3, 0, 0), QStringLiteral("-"));
    EXPECT_EQ(source.getCellData(0, 9, 1), QStringLiteral("-"));
    // The colour follows the row's level: heading, whole project, trade, element. The quantity
    // sheet has no whole-project row, so its row 1 is already a trade and has the colour of row 2
    // on the price sheet.
    EXPECT_EQ(source.rowColor(0, 0), 50);
    EXPECT_EQ(source.rowColor(0, 1), 26);
    EXPECT_EQ(source.rowColor(0, 2), 22);
    EXPECT_EQ(source.rowColor(0, 3), 9);
    EXPECT_EQ(source.rowColor(1, 1), 22);
    // Trades and elements are indented by 1 and 2 below the whole project on the price sheet, and
    // by 0 and 1 on the quantity sheet, which starts with its trades.
    EXPECT_EQ((QList<int>{source.indentValue(0, 0), source.indentValue(0, 1), source.indentValue(0, 2), source.indentValue(0, 3),
                          source.indentValue(1, 1), source.indentValue(1, 2)}),
              (QList<int>{0, 0, 1, 2, 0, 1}));

    // Without projects only the corner remains.
    KDiffExcelDatasource none;
    // The model is still loaded here, so it is the lack of projects that leaves out the rows as
    // well as the columns.
    none.reload();
    EXPECT_EQ(sheetRows(none, 0), QStringList{"            工程名称\r\n指标项"});
}

TEST(DiffExcelDatasource, CyclicModelsAndBadValuesEnd)
{
    kresulttest::App app;
    // A and B are each other's trade; C is its own; codes loop through the standard codes.
    loadModel({entry(1, "A", "B", "a", "01", "001", 1), entry(1, "B", "A", "b", "0101", "001001", 2), entry(1, "C", "C", "c", "02", "", 3),
               entry(1, "D", "分部分项", "d", "03", "002", 4), entry(1, "E", "D", "e", "0301", "002", 5)});
    // The floor area is 0, so every price index of this project has a zero divisor.
    Match m("环", 0, 5);
    m.add(1, "a", "01", 1).add(1, "b", "0101", std::numeric_limits<double>::quiet_NaN()).add(1, "c", "02", 3);
    // Besides an infinite amount there is a record without name and code, and one of type 7, which
    // is neither a price nor a quantity.
    m.add(1, "e", "0301", std::numeric_limits<double>::infinity()).add(1, "", "", 1).add(7, "a", "01", 1);
    KDiffExcelDatasource source;
    // A null project is accepted in the list and takes no column, as the single key "0" below
    // shows.
    source.setMatchResults({m.match.get(), nullptr});
    source.reload();
    // The values are not compared. What counts is that reload() and each read come back: a climb
    // from A to its trade B and on to A again would never end without a stop.
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < source.rowCount(s); ++r)
            for (int c = 0; c < source.colCount(s); ++c)
                source.getCellData(s, r, c);
    EXPECT_EQ(source.priceRows().first(), QStringLiteral("总平米造价"));
    EXPECT_EQ(source.columnKeys(), QStringList{"0"});
}

TEST(DiffExcelDatasource, WorkbookAsASpreadsheetReaderSeesIt)
{
    kresulttest::App app;
    usualModel();
    Match a("甲工程", 100, 1234.5);
    a.add(1, "土方工程", "0101", 1000).add(2, "混凝土", "010001", 0, 0.45, "m3/m2");
    // The exporter does not own its data source.
    std::unique_ptr<KDiffExcelDatasource> source(new KDiffExcelDatasource);
    // The match results and the source are declared before the exporter, so they are still alive
    // whenever it reads from them.
    source->setMatchResults({a.match.get()});
    source->reload();
    QTemporaryDir dir;
    KExportCompareResult exporter(nullptr, true);
    exporter.setDatasource(source.get());
    ASSERT_TRUE(exporter.exportTo(dir.path() + QStringLiteral("/book.xlsx")));
    // The book is read from the path the exporter reports, not from the one it was asked for.
    const QJsonObject book = kxr::read(exporter.lastPath());
    // A failed read comes back as an object with an "error" key. Stopping here shows that text
    // instead of a row of failures about absent cells.
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0).toObject().value("name").toString(), QStringLiteral("价指标"));
    EXPECT_EQ(sheets.at(1).toObject().value("name").toString(), QStringLiteral("量指标"));
    // The exporter starts the table at B2.
    const QJsonObject prices = sheets.at(0).toObject();
    // Cells are keyed by address. From B2 on, row r of the source is sheet row r + 2 and its
    // column 0 is B, so the whole project is row 3, the trade 土建 row 4 and the element 土石方 row 5.
    const QJsonObject cells = prices.value("cells").toObject();
    const QJsonObject corner = cells.value("B2").toObject();
    EXPECT_EQ(corner.value("v").toString(), QStringLiteral("            工程名称\r\n指标项"));
    EXPECT_TRUE(corner.value("bold").toBool());
    EXPECT_TRUE(corner.value("diag").toBool());
    EXPECT_TRUE(corner.value("wrap").toBool());
    EXPECT_EQ(corner.value("fill").toString(), QStringLiteral("FF99CC00"));
    EXPECT_EQ(cells.value("C2").toObject().value("v").toString(), QStringLiteral("甲工程"));
    // A figure is a number, shown with two decimals.
    EXPECT_EQ(cells.value("C3").toObject().value("type").toString(), QStringLiteral("n"));
    // getCellData() gives the text "1234.50", but the cell has to hold the number 1234.5, with the
    // two decimals coming from its format; as text it could not be summed in a spreadsheet. The
    // project's name in C2 stays a string.
    EXPECT_EQ(cells.value("C3").toObject().value("num").toDouble(), 1234.5);
    EXPECT_EQ(cells.value("C3").toObject().value("fmt").toString(), QStringLiteral("0.00"));
    EXPECT_EQ(cells.value("C3").toObject().value("shown").toString(), QStringLiteral("1234.50"));
    EXPECT_EQ(cells.value("C2").toObject().value("type").toString(), QStringLiteral("s"));
    EXPECT_EQ(cells.value("B3").toObject().value("fill").toString(), QStringLiteral("FFFFFFCC"));
    EXPECT_EQ(cells.value("B3").toObject().value("indent").toInt(), 0);
    EXPECT_EQ(cells.value("B4").toObject().value("v").toString(), QStringLiteral("土建"));
    EXPECT_EQ(cells.value("B4").toObject().value("fill").toString(), QStringLiteral("FFC0C0C0"));
    // The indents are the source's own indentValue() for these rows: 0 for the whole project, 1
    // for the trade, 2 for the element.
    EXPECT_EQ(cells.value("B4").toObject().value("indent").toInt(), 1);
    EXPECT_EQ(cells.value("B4").toObject().value("h").toString(), QStringLiteral("left"));
    EXPECT_EQ(cells.value("B5").toObject().value("indent").toInt(), 2);
    EXPECT_EQ(cells.value("C5").toObject().value("fill").toString(), QStringLiteral("FFFFFFFF"));
    EXPECT_FALSE(cells.value("C5").toObject().value("bold").toBool());
    // Heights are keyed by sheet row, so "2" is the heading with its 45 and "3" the first row
    // below it with 23.
    EXPECT_EQ(prices.value("heights").toObject().value("2").toDouble(), 45);
    EXPECT_EQ(prices.value("heights").toObject().value("3").toDouble(), 23);
}

namespace {

// Every cell of both sheets but the whole project's price, whose title is each window's own.
QStringList cellsBelowTheWhole(KCompareWorkbookSource &source)
{
    // Each entry starts with sheet, row and column. A difference therefore names its cell, and two
    // tables of different shape cannot pass as equal.
    QStringList out;
    for (int sheet = 0; sheet < 2; ++sheet)
        for (int r = 0; r < source.rowCount(sheet); ++r)
            if (sheet != 0 || r != 1)
                for (int c = 0; c < source.colCount(sheet); ++c)
                    out << QStringLiteral("%1:%2:%3 %4").arg(sheet).arg(r).arg(c).arg(source.getCellData(sheet, r, c));
    return out;
}

} // namespace

// Both comparison windows' workbooks sum an element's hundreds of cent amounts as by hand: each
// total ends in .50 exactly, and over a floor area of 100 m2 the index is a half cent, rounded up
// (a running double total landed on either side of it). The two windows fill every cell alike.
TEST(SumsAndDifferencesAsByHand, BothComparisonWorkbooksTotalHundredsOfCentAmountsAsByHand)
{
    kresulttest::App app;
    usualModel();
    std::vector<std::unique_ptr<Match>> matches;
    QStringList expected;
    auto *jobs = new KThreadDataHash;
    const QString window = QStringLiteral("sums-window");
    // The lists grow with k: project 0 has 100 and 150 amounts, project 39 has 490 and 423.
    for (int k = 0; k < 40; ++k) {
        const std::vector<long long> earth = kbyhand::centsEndingInFifty(100 + 10 * k, 7u + unsigned(k)),
                                     brick = kbyhand::centsEndingInFifty(150 + 7 * k, 1000u + unsigned(k));
        auto match = std::make_unique<Match>(qPrintable(QStringLiteral("工程%1").arg(k)), 100, 1234.5);
        auto *job = new KThreadData;
        // The number is padded to two digits so that the order of the ids as text is the order of
        // the projects; unpadded, job-10 would sort before job-2. The columns are later compared
        // by position.
        job->uuid = QStringLiteral("job-%1").arg(k, 2, 10, QLatin1Char('0'));
        job->matchResult->name = match->match->name;
        job->matchResult->floorarea = 100;
        job->matchResult->unitprice = 1234.5;
        job->matchResult->bqEstiStyle = 2;
        kbyhand::Fraction earthTotal, brickTotal;
        for (const long long c : earth) {
            // The record gets the amount as a double, as in real use, while the expected total is
            // kept as an exact fraction of cents. Most cent amounts have no exact double, so only
            // the fraction is free of error up to its final rounding.
            match->add(1, "土方工程", "0101", kbyhand::ratio(false, c, 100, 2).toDouble());
            earthTotal = earthTotal + kbyhand::Fraction(c, 100);
        }
        for (const long long c : brick) {
            match->add(1, "砌筑工程", "0104", kbyhand::ratio(false, c, 100, 2).toDouble());
            brickTotal = brickTotal + kbyhand::Fraction(c, 100);
        }
        for (KMatchResultChildRecord *r : qAsConst(match->match->results)) {
            // Each window gets records of its own with equal values, so the two workbooks share no
            // record objects.
            auto *copy = new KMatchResultChildRecord;
            copy->modeltype = r->modeltype;
            copy->pbselementname = r->pbselementname;
            copy->pbselementcode = r->pbselementcode;
            copy->measurevalue = r->measurevalue;
            job->matchResult->results << copy;
        }
        jobs->insert(job->uuid, job);
        // The move leaves the local pointer empty, so it has to come after the records have been
        // copied.
        matches.push_back(std::move(match));
        // The trade is both elements; each index is its total over 100 m2.
        const kbyhand::Fraction area(100);
        // A total of 1234.50 over 100 m2 is 12.345 and must show as 12.35. A sum that falls short
        // by the smallest step of a double would show 12.34. The trade adds two totals ending in
        // .50 and so has whole cents per m2: 1234.50 + 2000.50 = 3235.00 gives 32.35.
        expected << kbyhand::rounded((earthTotal + brickTotal) / area, 2) + QLatin1Char('|') + kbyhand::rounded(earthTotal / area, 2) +
                        QLatin1Char('|') + kbyhand::rounded(brickTotal / area, 2);
        EXPECT_TRUE(kbyhand::rounded(earthTotal, 2).endsWith(QLatin1String(".50")));
    }
    // The second window finds its projects in this shared map under its name, so they must be
    // there before its source reloads.
    g_pMapCompareThreadData->insert(window, jobs);
    // The guard also runs when an ASSERT leaves the test early. It takes the entry out of the map
    // before deleting the jobs, so the map never holds a dead pointer. Being declared before both
    // sources, it runs after they are gone.
    const auto forget = qScopeGuard([&] {
        g_pMapCompareThreadData->remove(window);
        for (KThreadData *job : jobs->values())
            delete job;
        delete jobs;
    });

    KDiffExcelDatasource diff;
    QList<KMatchResult *> results;
    for (const auto &m : matches)
        results << m->match.get();
    diff.setMatchResults(results);
    diff.reload();
    KCompareExcelDatasource compare(window);
    compare.reload();
    // The casts give both pointers the type of the common base, without which the braced list
    // would have no single element type.
    for (KCompareWorkbookSource *source : {static_cast<KCompareWorkbookSource *>(&diff), static_cast<KCompareWorkbookSource *>(&compare)}) {
        ASSERT_EQ(source->rowCount(0), 5); // the heading, the whole, 土建, 土石方, 砌筑
        // One column of labels and 40 projects.
        ASSERT_EQ(source->colCount(0), 41);
        int wrong = 0;
        for (int c = 1; c < source->colCount(0); ++c) {
            const QString shown = source->getCellData(0, 2, c) + QLatin1Char('|') + source->getCellData(0, 3, c) +
                                  QLatin1Char('|') + source->getCellData(0, 4, c);
            // Project k stands in column k + 1, hence c - 1. value() gives an empty string past
            // the end, so a surplus column is reported as a failure and does not stop the run.
            if (shown == expected.value(c - 1))
                continue;
            ++wrong;
            // ADD_FAILURE lets the loop go on, so one run lists every project that is off. The
            // title in row 1 tells which of the two windows it was.
            ADD_FAILURE() << source->getCellData(0, 1, 0).toStdString() << ", " << source->getCellData(0, 0, c).toStdString()
                          << ": 土建|土石方|砌筑 " << shown.toStdString() << ", by hand " << expected.value(c - 1).toStdString();
        }
        EXPECT_EQ(wrong, 0);
    }
    // The two titles of the whole-project row differ by design, which is why the comparison below
    // leaves that row out.
    EXPECT_EQ(diff.getCellData(0, 1, 0), QStringLiteral("总平米造价"));
    EXPECT_EQ(compare.getCellData(0, 1, 0), QStringLiteral("工程总造价"));
    EXPECT_EQ(cellsBelowTheWhole(diff), cellsBelowTheWhole(compare));
}

} // namespace kdiffexceldatasource_test

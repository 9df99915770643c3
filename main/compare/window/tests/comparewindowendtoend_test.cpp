// The comparison as the main window's command runs it: the host opens two generated pricing
// files, the user types the projects' floor areas and starts, the calculation runs against the
// web-service stand-in, the results show and the export writes a workbook that a spreadsheet
// reader then reads: both sheets hold the figures of the files over the areas typed.
#include "comparetestsupport.h"
#include "kbyhand.h"
#include "comparewindowtestsupport.h"
#include "kcomparemultitabview.h"
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxview.h"
#include "kdiffresultkvqview.h"
#include "kdiffresultview.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "kpricingfixtures.h"
#include "kcompareprojitem.h"
#include "projeditview.h"
#include "ktestsupport.h"
#include "resulttestsupport.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "compare/kcomparemodelmanager.h"
#include "compare/kexportcompareresult.h"
#include "global/kglobalvars.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "ktb/ktb.h"
#include "service/kactionservice.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparewindowendtoend_test {

namespace {

// What the fixture files hold, as the stand-in's templates value them (kind 6 "001" the fee
// total, "001001" the bills of 0101, kind 5 "001001" their quantity), and the area the user types.
struct Expected {
    QString name;
    QString area;
    double total, bills0101, quantity0101;
};

QString cell(const QJsonObject &cells, const QString &at) { return cells.value(at).toObject().value("v").toString(); }

// The row whose label column B holds the text; 0 when none does.
int rowOf(const QJsonObject &cells, const QString &label)
{
    for (int r = 3; r < 20; ++r)
        if (cell(cells, QStringLiteral("B%1").arg(r)) == label)
            return r;
    return 0;
}

// A figure cell's number; NaN when the cell holds none.
double number(const QJsonObject &cells, const QString &at)
{
    const QJsonValue v = cells.value(at).toObject().value("num");
    return v.isDouble() ? v.toDouble() : std::nan("");
}

} // namespace

TEST(CompareWindowToWorkbookEndToEnd, HostOpensCalculatesShowsAndExports)
{
    kresulttest::App app;
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::startStandinWithCompareModel(standin, true));

    QStringList asked;
    kdiff::setAnswerHook([&](QDialog *dialog) {
        asked << QString::fromLatin1(dialog->metaObject()->className());
        return 1;
    });
    QPointer<KMXHXDBMainWidget> host;
    KDiffViewTest *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::openTheSamples(host, view));
    EXPECT_FALSE(host->m_maxBtn->isVisible());

    // The cards come with the areas the files give; the user types others over them.
    const Expected expected[] = {
        {QString::fromUtf8(kpricing::kBuildingName), QStringLiteral("1200"), kpricing::kKind1Total, kpricing::kKind1Bill0101,
         kpricing::kKind2Quantity},
        {QString::fromUtf8(kpricing::kSingleName), QStringLiteral("600"), kpricing::kUnitAAmount, kpricing::kUnitAItem1Amount,
         kpricing::kUnitAItem1Quantity},
    };
    KDiffEditProjView *edit = view->editPage();
    ASSERT_EQ(edit->pageData()->projCount(), 2);
    EXPECT_TRUE(edit->isReady());
    QPushButton *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
    ASSERT_TRUE(start);
    for (int p = 0; p < 2; ++p) {
        const QString name = edit->pageData()->projName(p);
        const Expected *e = std::find_if(std::begin(expected), std::end(expected), [&](const Expected &x) { return x.name == name; });
        ASSERT_NE(e, std::end(expected)) << name.toStdString();
        QLineEdit *area = edit->projView()->editView()->card(p)->findChild<QLineEdit *>(QStringLiteral("lineEditFloorArea"));
        ASSERT_TRUE(area && area->isVisible());
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(area, e->area);
    }
    ASSERT_TRUE(edit->isReady()) << edit->findChild<QLabel *>(QStringLiteral("labelWarning"))->text().toStdString();
    ASSERT_TRUE(start->isVisible());

    // The calculation page takes over, then the results.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(view->pageStack()->currentWidget(), view->calcPage());
    ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->resultPage(); }, ktest::kEventWaitMs));
    // The host keeps its fixed 1002 x 704: the results bring no maximise button that would do nothing.
    EXPECT_FALSE(host->m_maxBtn->isVisibleTo(host));
    const KTBTable match = view->dataSource()->model().findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    ASSERT_GT(match.recordCount(), 0);

    // The export, with the save dialog answered.
    const QJsonObject book = kresulttest::exportedWorkbook(view->resultPage()->exportButton());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0).toObject().value("name").toString(), QStringLiteral("价指标"));
    EXPECT_EQ(sheets.at(1).toObject().value("name").toString(), QStringLiteral("量指标"));
    const QJsonObject prices = sheets.at(0).toObject().value("cells").toObject();
    const QJsonObject quantities = sheets.at(1).toObject().value("cells").toObject();
    EXPECT_EQ(cell(prices, "B2"), QStringLiteral("            工程名称\r\n指标项"));
    EXPECT_EQ(cell(prices, "B3"), QStringLiteral("总平米造价"));
    const int tradeRow = rowOf(prices, QStringLiteral("建筑工程"));
    const int elementRow = rowOf(prices, QStringLiteral("土石方工程"));
    ASSERT_GT(tradeRow, 3) << "no trade row";
    ASSERT_GT(elementRow, tradeRow) << "no element row under the trade";
    // The quantity sheet: its trade row without values, then the element with its unit.
    EXPECT_EQ(cell(quantities, "B3"), QStringLiteral("建筑工程"));
    EXPECT_EQ(cell(quantities, "B4"), QStringLiteral("土方工程量(m3/m2)"));

    // One column per project, each with the figures of its file over the area typed.
    QStringList columns;
    for (int p = 0; p < 2; ++p) {
        const QString column(QChar('C' + p));
        const QString name = cell(prices, column + "2");
        columns << name;
        const Expected *e = std::find_if(std::begin(expected), std::end(expected), [&](const Expected &x) { return x.name == name; });
        ASSERT_NE(e, std::end(expected)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        const double area = e->area.toDouble();
        EXPECT_DOUBLE_EQ(number(prices, column + "3"), e->total / area);
        // The trade is the whole of the sample's cost: its earthworks, other bills and measures.
        EXPECT_DOUBLE_EQ(number(prices, column + QString::number(tradeRow)), e->total / area);
        EXPECT_DOUBLE_EQ(number(prices, column + QString::number(elementRow)), e->bills0101 / area);
        EXPECT_EQ(cell(quantities, column + "2"), name);
        EXPECT_EQ(cell(quantities, column + "3"), QString());
        EXPECT_DOUBLE_EQ(number(quantities, column + "4"), e->quantity0101 / area);
    }
    QStringList names{expected[0].name, expected[1].name};
    columns.sort();
    names.sort();
    EXPECT_EQ(columns, names) << "each project once";
    EXPECT_TRUE(asked.contains(QStringLiteral("KDiffQuestionDlg")));
    kdiff::setAnswerHook({});
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

namespace {

// A cell of the read-back workbook.
QJsonObject at(const QJsonObject &cells, const QString &ref) { return cells.value(ref).toObject(); }

// The display text of a row of a result page whose column 1 holds the name; -1 when none does.
int pageRow(const QAbstractItemModel *m, const QString &name)
{
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, 1)).toString() == name)
            return r;
    return -1;
}

} // namespace

// sample.KCE5 (1号楼 over units A and B, whose units carry 1200 m2 each, counted once) and
// sample-single.KCE5 (单体工程, unit A alone, its project attribute 1200 m2) side by side. Both
// areas come from the files, so the calculation can start without a figure typed. The exported
// workbook holds every figure as a number shown with two decimals, equal to the figures worked
// out here from the samples' rows and to what the result pages show for the same thing.
TEST(CompareWorkbookNumbers, TheSamplesAreasComeFromTheFilesAndTheWorkbookHoldsNumbers)
{
    kresulttest::App app;
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::startStandinWithCompareModel(standin));

    kdiff::setAnswerHook([](QDialog *) { return 1; });
    QPointer<KMXHXDBMainWidget> host;
    KDiffViewTest *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::openTheSamples(host, view));

    // By hand from the samples' rows, over the areas the files give (1200 m2 each): the fee
    // total (summary type 1), the bills whose code starts 0101 and their quantity in m3.
    struct Project {
        QString name;
        double area, total, bills0101, quantity0101;
    };
    const Project projects[] = {
        {QString::fromUtf8(kpricing::kBuildingName), kpricing::kUnitFloorArea, kpricing::kUnitAAmount + kpricing::kUnitBAmount,
         kpricing::kUnitAItem1Amount + kpricing::kUnitBItem1Amount, kpricing::kUnitAItem1Quantity + kpricing::kUnitBItem1Quantity},
        {QString::fromUtf8(kpricing::kSingleName), kpricing::kSingleBuildArea, kpricing::kUnitAAmount, kpricing::kUnitAItem1Amount,
         kpricing::kUnitAItem1Quantity},
    };
    auto project = [&](const QString &name) -> const Project * {
        for (const Project &p : projects)
            if (p.name == name)
                return &p;
        return nullptr;
    };

    // The cards show the areas read; 开始对比 is there at once.
    KDiffEditProjView *edit = view->editPage();
    ASSERT_EQ(edit->pageData()->projCount(), 2);
    for (int p = 0; p < 2; ++p) {
        const Project *e = project(edit->pageData()->projName(p));
        ASSERT_TRUE(e) << edit->pageData()->projName(p).toStdString();
        QLineEdit *area = edit->projView()->editView()->card(p)->findChild<QLineEdit *>(QStringLiteral("lineEditFloorArea"));
        ASSERT_TRUE(area);
        EXPECT_EQ(area->text(), QString::number(e->area)) << e->name.toStdString();
        EXPECT_EQ(edit->pageData()->projFloorArea(p), e->area) << e->name.toStdString();
    }
    EXPECT_TRUE(edit->isReady()) << edit->findChild<QLabel *>(QStringLiteral("labelWarning"))->text().toStdString();
    QPushButton *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
    ASSERT_TRUE(start && start->isVisible());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->resultPage(); }, ktest::kEventWaitMs));

    // What the result pages show for the same figures, to three decimals.
    KDiffResultView *results = view->resultPage();
    const DXGCViewData *single = results->dxgcView()->tableModel();
    const DXGCHeaderData *singleHeader = results->dxgcView()->headerModel();
    const KVQData *quantities = results->kvqView()->tableModel();
    auto singleColumn = [&](const QString &name) {
        for (int c = 2; c < singleHeader->columnCount(); c += 2)
            if (singleHeader->data(singleHeader->index(0, c + 1)).toString() == name)
                return c;
        return -1;
    };
    // The main-quantity chart opens on the quantity, not on its group above it.
    const int quantityRow = pageRow(quantities, QStringLiteral("土方工程量"));
    ASSERT_GT(quantityRow, 0);
    EXPECT_EQ(results->kvqView()->histogramSource()->title(), QStringLiteral("土方工程量"));
    EXPECT_EQ(results->kvqView()->histogramSource()->unit(), QStringLiteral("m3/m2"));

    const QJsonObject book = kresulttest::exportedWorkbook(results->exportButton());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject prices = sheets.at(0).toObject().value("cells").toObject();
    const QJsonObject amounts = sheets.at(1).toObject().value("cells").toObject();

    // The labels: the corner split by its diagonal, the rows the comparison model's, in its order.
    for (const QJsonObject &cells : {prices, amounts}) {
        EXPECT_EQ(at(cells, "B2").value("v").toString(), QStringLiteral("            工程名称\r\n指标项"));
        EXPECT_EQ(at(cells, "B2").value("type").toString(), QStringLiteral("s"));
    }
    QStringList priceRows, quantityRows;
    for (int r = 3; prices.contains(QStringLiteral("B%1").arg(r)); ++r)
        priceRows << at(prices, QStringLiteral("B%1").arg(r)).value("v").toString();
    for (int r = 3; amounts.contains(QStringLiteral("B%1").arg(r)); ++r)
        quantityRows << at(amounts, QStringLiteral("B%1").arg(r)).value("v").toString();
    EXPECT_EQ(priceRows, (QStringList{"总平米造价", "建筑工程", "土石方工程", "其他工程", "措施项目"}));
    EXPECT_EQ(quantityRows, (QStringList{"建筑工程", "土方工程量(m3/m2)"}));

    // A figure cell: a number of the value worked out, shown with two decimals.
    auto expectFigure = [](const QJsonObject &cell, double expected, const char *what) {
        EXPECT_EQ(cell.value("type").toString(), QStringLiteral("n")) << what << " " << cell.value("v").toString().toStdString();
        EXPECT_NEAR(cell.value("num").toDouble(), expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
        EXPECT_EQ(cell.value("fmt").toString(), QStringLiteral("0.00")) << what;
    };
    QStringList columns;
    for (int p = 0; p < 2; ++p) {
        const QString column(QChar('C' + p));
        const QString name = at(prices, column + "2").value("v").toString();
        columns << name;
        const Project *e = project(name);
        ASSERT_TRUE(e) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(at(amounts, column + "2").value("v").toString(), name);
        // 1号楼: 1,500,000 / 1200 = 1250, 500,000 / 1200 = 416.67, 160 m3 / 1200 = 0.1333;
        // 单体工程: 900,000 / 1200 = 750, 300,000 / 1200 = 250, 100 m3 / 1200 = 0.0833. The trade
        // 建筑工程 is the whole cost, as on the index page.
        expectFigure(at(prices, column + "3"), e->total / e->area, "总平米造价");
        expectFigure(at(prices, column + "4"), e->total / e->area, "建筑工程");
        expectFigure(at(prices, column + "5"), e->bills0101 / e->area, "土石方工程");
        EXPECT_EQ(at(amounts, column + "3").value("v").toString(), QString()) << "the trade has no figure";
        expectFigure(at(amounts, column + "4"), e->quantity0101 / e->area, "土方工程量");

        // The same figures on the result pages.
        const int c = singleColumn(name);
        ASSERT_GE(c, 2);
        EXPECT_EQ(single->data(single->index(0, c)).toString(), kbyhand::quotient(e->total, e->area, 3));
        const int billsRow = pageRow(single, QStringLiteral("土石方工程"));
        ASSERT_GT(billsRow, 0);
        EXPECT_EQ(single->data(single->index(billsRow, c)).toString(), kbyhand::quotient(e->bills0101, e->area, 3));
        const int q = 3 + p;
        EXPECT_EQ(quantities->projectNames().value(p), name);
        EXPECT_EQ(quantities->data(quantities->index(quantityRow, q)).toString(), kbyhand::quotient(e->quantity0101, e->area, 3));
    }
    columns.sort();
    QStringList names{projects[0].name, projects[1].name};
    names.sort();
    EXPECT_EQ(columns, names) << "each project once";

    kcomparetest::closeTheWindow(host);
}

} // namespace comparewindowendtoend_test

namespace comparewindowendtoend_test {

namespace {

// Every text a header model shows, over all its cells.
QStringList headerTexts(const QAbstractItemModel *m)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString text = m->data(m->index(r, c)).toString().trimmed();
            if (!text.isEmpty())
                out << text;
        }
    return out;
}

QStringList chartNames(IKMXHistogramDataSource *chart)
{
    QStringList out;
    for (int i = 0; i < chart->count(); ++i)
        out << chart->name(i);
    return out;
}

// The project's unit models cut to a third: it cannot be read.
void cutTheUnitsOf(KDiffViewTest *view, const QString &project, const QTemporaryDir &dir)
{
    KDiffEditProjView *edit = view->editPage();
    int id = -1;
    for (int p = 0; p < edit->pageData()->projCount(); ++p)
        if (edit->pageData()->projName(p) == project)
            id = edit->pageData()->projBidNodeId(p);
    ASSERT_GE(id, 0);
    const KTBTable bid = view->dataSource()->model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    int cut = 0;
    for (int i = 0; i < bid.recordCount(); ++i) {
        const KTBRecord r = bid.records(i);
        if (r.isNull(QStringLiteral("PID")) || r.asInteger(QStringLiteral("PID")) != id)
            continue;
        QFile in(r.asString(QStringLiteral("KTBFilePath")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << in.fileName().toStdString();
        const QByteArray bytes = in.readAll();
        const QString path = dir.filePath(QStringLiteral("cut%1.KTB").arg(++cut));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes.left(bytes.size() / 3)) == bytes.size() / 3);
        r.setAsString(QStringLiteral("KTBFilePath"), path);
    }
    ASSERT_GT(cut, 0);
}

} // namespace

// sample.KCE5 and sample-single.KCE5 with one project failing, case by case: the box names it,
// and the result pages, their charts and the workbook hold the other alone, with its figures;
// the user's projects keep both.
TEST(CompareWindowWithAFailedProject, TheResultPagesChartsAndWorkbookShowOnlyTheCalculatedProject)
{
    const QString building = QString::fromUtf8(kpricing::kBuildingName), single = QString::fromUtf8(kpricing::kSingleName);
    // 总平米造价 by hand: 1号楼 (900,000 + 600,000) / 1200 = 1250, 单体工程 900,000 / 1200 = 750.
    const struct {
        QString name;
        const char *shown;
        int cost;
    } figures[] = {{building, "1250.000", 1500000}, {single, "750.000", 900000}};
    const struct {
        const char *what;
        QString fails; // empty: either may
        std::function<void(KDiffViewTest *, KWebServiceStandin &, const QTemporaryDir &)> damage;
    } cases[] = {
        // Nothing of it is calculated.
        {"sample-single's unit model cut to a third", single,
         [&](KDiffViewTest *view, KWebServiceStandin &, const QTemporaryDir &dir) { cutTheUnitsOf(view, single, dir); }},
        // Calculated, but the service refuses its upload: its figures are there and must not show.
        {"the first upload refused", QString(),
         [](KDiffViewTest *, KWebServiceStandin &standin, const QTemporaryDir &) {
             standin.scriptFault(QStringLiteral("api/ndb!insertSingleProj.do"), KWebServiceStandin::Fault::Http500);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kresulttest::App app;
        KWebServiceStandin standin;
        ASSERT_NO_FATAL_FAILURE(kcomparetest::startStandinWithCompareModel(standin));
        QStringList boxes;
        kdiff::setAnswerHook([&](QDialog *dialog) {
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelMsg")))
                boxes << label->text();
            return 1;
        });
        QPointer<KMXHXDBMainWidget> host;
        KDiffViewTest *view = nullptr;
        ASSERT_NO_FATAL_FAILURE(kcomparetest::openTheSamples(host, view));
        KDiffEditProjView *edit = view->editPage();
        ASSERT_EQ(edit->pageData()->projCount(), 2);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(c.damage(view, standin, dir));

        QPushButton *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
        ASSERT_TRUE(start && start->isVisible() && edit->isReady());
        QTest::mouseClick(start, Qt::LeftButton);
        ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->resultPage(); }, ktest::kEventWaitMs));
        ASSERT_EQ(boxes.size(), 1);
        const QString bad = boxes.at(0).section(QLatin1Char(' '), 0, 0);
        if (!c.fails.isEmpty())
            EXPECT_EQ(bad, c.fails);
        ASSERT_TRUE(bad == building || bad == single) << boxes.at(0).toStdString();
        const auto &good = bad == building ? figures[1] : figures[0];
        EXPECT_TRUE(boxes.at(0).startsWith(bad + QStringLiteral(" 计算失败"))) << boxes.at(0).toStdString();
        EXPECT_TRUE(boxes.at(0).contains(QStringLiteral("对比结果中没有其指标"))) << boxes.at(0).toStdString();

        // Every result page and its chart: the good project's column, none of the failed one.
        KDiffResultView *results = view->resultPage();
        const struct {
            const char *page;
            QStringList shown;
        } pages[] = {
            {"各单项工程指标对比", headerTexts(results->dxgcView()->headerModel())},
            {"各单项工程指标对比 chart", chartNames(results->dxgcView()->histogramSource())},
            {"分部分项", headerTexts(results->fbfxView()->headerModel())},
            {"分部分项 chart", chartNames(results->fbfxView()->histogramSource())},
            {"主要工程量", headerTexts(results->kvqView()->headerModel())},
            {"主要工程量 chart", chartNames(results->kvqView()->histogramSource())},
        };
        for (const auto &p : pages) {
            EXPECT_TRUE(p.shown.contains(good.name)) << p.page << ": " << p.shown.join('|').toStdString();
            EXPECT_FALSE(p.shown.contains(bad)) << p.page << ": " << p.shown.join('|').toStdString();
        }
        // Its 总平米造价, the one figure column.
        const DXGCViewData *table = results->dxgcView()->tableModel();
        EXPECT_EQ(table->columnCount(), 4);
        EXPECT_EQ(table->data(table->index(0, 2)).toString(), QString::fromLatin1(good.shown));

        // The workbook, read by openpyxl: one project column on each sheet, the good one's.
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("result.xlsx"));
        KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) { return path; });
        results->exportButton()->click();
        KExportCompareResult::setSaveFileHook({});
        QFile book(path);
        ASSERT_TRUE(book.open(QIODevice::ReadOnly));
        // The table runs down column B from row 2; the program's notice below it is no column.
        const QStringList lines = ktest::pythonOverFile(
            book.readAll(), QStringLiteral("import sys, openpyxl\n"
                                           "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                           "    rows = []\n"
                                           "    while ws.cell(2 + len(rows), 2).value is not None: rows.append(2 + len(rows))\n"
                                           "    names = '|'.join(str(c.value) for c in ws[2][2:] if c.value is not None)\n"
                                           "    beyond = sum(1 for r in rows for c in ws[r][3:] if c.value is not None)\n"
                                           "    print('%s names=%s cells beyond C=%d' % (ws.title, names, beyond))\n"
                                           "    if ws.title == '价指标': print('C3 * 1200 = %r' % (ws['C3'].value * 1200))\n"));
        EXPECT_EQ(lines, (QStringList{QStringLiteral("价指标 names=%1 cells beyond C=0").arg(good.name),
                                      QStringLiteral("C3 * 1200 = %1").arg(good.cost),
                                      QStringLiteral("量指标 names=%1 cells beyond C=0").arg(good.name)}));

        // The user's projects are all there for another start.
        EXPECT_EQ(view->dataSource()->projectIds().size(), 2);
        edit->refresh();
        EXPECT_EQ(edit->pageData()->projCount(), 2);
        kcomparetest::closeTheWindow(host);
    }
}

} // namespace comparewindowendtoend_test

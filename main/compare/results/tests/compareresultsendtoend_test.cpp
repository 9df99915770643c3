// Two generated pricing files opened, calculated against the web-service stand-in and written
// into the window's comparison model, as the window does; then the result pages read it.
#include "comparetestsupport.h"
#include "kcomparemultitabview.h"
#include "kdiffdatasource.h"
#include "kdiffopenfileprogressview.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxdetailview.h"
#include "kdiffresultfbfxview.h"
#include "kdiffexceldatasource.h"
#include "kdiffresultkvqview.h"
#include "kbyhand.h"
#include "kpricingfixtures.h"
#include "kxlsxread.h"
#include "resulttestsupport.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparemodelmanager.h"
#include "service/kactionservice.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "ktb/ktb.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareresultsendtoend_test {

namespace {

using kbyhand::digitsOf;

// A cost per square metre as the pages show it, to three decimals.
QString perArea(double amount, double area) { return kbyhand::quotient(digitsOf(amount), digitsOf(area), 3); }

// A part's share of the whole in per cent, to three decimals.
QString shareOf(double part, double whole) { return kbyhand::quotient(kbyhand::shifted(digitsOf(part), 2), digitsOf(whole), 3); }

// One row of a page as its cells read.
QStringList rowOf(const QAbstractItemModel *m, int r)
{
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c)
        cells << m->data(m->index(r, c)).toString();
    return cells;
}

QList<QStringList> rowsOf(const QAbstractItemModel *m)
{
    QList<QStringList> rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << rowOf(m, r);
    return rows;
}

// The kit's two pricing samples opened through the progress view, as the open step does.
void openSamples(KDiffDataSource &source)
{
    source.addOpenFiles({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kSampleSingle)});
    KDiffOpenFileProgressView open;
    bool opened = false;
    open.setDataSource(&source);
    open.setFinishedCallback([&] { opened = true; });
    open.setCancelCallback([] {});
    open.start();
    ASSERT_TRUE(kcomparetest::waitFor([&] { return opened; }));
    source.writeOpenedProjects();
}

} // namespace

TEST(CompareResultTablesEndToEnd, PagesShowTheCalculatedMatchResult)
{
    kresulttest::App app;
    // The stand-in's own templates: the sample's whole-project cost element is a trade, so the
    // bill-item page has a trade with items.
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    g_strServerUrl = standin.productUrl();
    KDiffDataSource source;

    // Open.
    ASSERT_NO_FATAL_FAILURE(openSamples(source));

    // Calculate.
    source.prepareCalculation();
    ASSERT_EQ(source.controllers().size(), 2);
    int finished = 0;
    source.forEachController([&](KCompareController *c) {
        QObject::connect(c, &KCompareController::sig_workFinished, [&](int e) {
            EXPECT_EQ(e, 0);
            ++finished;
        });
        QObject::connect(c, &KCompareController::sig_openFinished, [](int e) { ADD_FAILURE() << "query step failed " << e; });
        c->queryData();
    });
    ASSERT_TRUE(kcomparetest::waitFor([&] { return finished == 2; }, ktest::kEventWaitMs));
    source.writeMatchResults();
    source.writeTemplates();
    const KTBTable match = source.model().findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    ASSERT_GT(match.recordCount(), 0);

    QStackedWidget stack;
    auto *dxgc = new KDiffResultDXGCView;
    auto *fbfx = new KDiffResultFBFXView;
    auto *detail = new KDiffResultFBFXDetailView;
    stack.addWidget(dxgc);
    stack.addWidget(fbfx);
    stack.addWidget(detail);
    stack.resize(1000, 760);
    stack.show();
    dxgc->setDataSource(&source);
    fbfx->setDataSource(&source);
    detail->setDataSource(&source);
    dxgc->reload();

    const QStringList projects = source.projectIds();
    ASSERT_EQ(projects.size(), 2);

    // What the pages must show, from the samples' own figures, both at 1200 m2 (the first
    // column is sample.KCE5, opened first; the second sample-single.KCE5, its unit A alone):
    //   工程造价 1,500,000 (850,000 + 550,000 of bills, 2 x 50,000 of measures) and 900,000
    //   土石方工程, the bills coded 0101: 300,000 + 200,000 = 500,000 and 300,000
    //   其他工程, the other bills: 450,000 + 100,000 + 350,000 = 900,000 and 450,000 + 100,000
    //   措施项目: 2 x 50,000 = 100,000 and 50,000
    // each per square metre (1,500,000 / 1200 = 1250.000, 500,000 / 1200 = 416.666...) and as a
    // share of 工程造价 (500,000 / 1,500,000 = 33.333 %, 550,000 / 900,000 = 61.111 %). The
    // single-project page gives 土石方工程, which has no child of its own, the child 其他
    // holding all of it.
    using namespace kpricing;
    static_assert(kFloorArea == kSingleBuildArea, "both samples are 1200 m2");
    const double total[2] = {kKind1Total, kUnitAAmount};
    const double earth[2] = {kKind1Bill0101, kUnitAItem1Amount};
    const double other[2] = {kKind1Other, kUnitAItem2Amount + kUnitAItem3Amount};
    const double measures[2] = {kKind1Measures, kUnitMeasuresAmount};
    const auto line = [&](const char *number, const char *name, const double (&part)[2], const double (&whole)[2]) {
        return QStringList{QString::fromUtf8(number), QString::fromUtf8(name), perArea(part[0], kFloorArea), shareOf(part[0], whole[0]),
                           perArea(part[1], kSingleBuildArea), shareOf(part[1], whole[1])};
    };
    const QList<QStringList> single{line("1", "总平米造价", total, total), line("1.1", "土石方工程", earth, total),
                                    line("1.1.1", "其他", earth, earth), line("1.2", "其他工程", other, total),
                                    line("1.3", "措施项目", measures, total)};
    // Written out, so that the helpers above cannot be wrong with the page.
    EXPECT_EQ(single.at(1), (QStringList{"1.1", "土石方工程", "416.667", "33.333", "250.000", "33.333"}));
    EXPECT_EQ(single.at(3), (QStringList{"1.2", "其他工程", "750.000", "60.000", "458.333", "61.111"}));
    EXPECT_EQ(single.at(4), (QStringList{"1.3", "措施项目", "83.333", "6.667", "41.667", "5.556"}));

    // The single-project page: every element row with its figures.
    const DXGCViewData *d = dxgc->tableModel();
    ASSERT_EQ(d->columnCount(), 6);
    EXPECT_EQ(rowsOf(d), single);
    EXPECT_EQ(dxgc->histogramSource()->count(), 2);

    // The bill-item page's first trade: its elements per square metre.
    fbfx->reloadTabs();
    ASSERT_FALSE(fbfx->trades().empty());
    const FBFXData *f = fbfx->tableModel();
    ASSERT_EQ(fbfx->trades().front().at(1), QStringLiteral("001"));
    const auto bill = [&](const char *name, const double (&part)[2]) {
        return QStringList{QString::fromUtf8(name), perArea(part[0], kFloorArea), perArea(part[1], kSingleBuildArea), "查看明细"};
    };
    EXPECT_EQ(rowsOf(f), (QList<QStringList>{bill("土石方工程", earth), bill("其他工程", other), bill("措施项目", measures)}));
    ASSERT_GT(f->rowCount(), 0);
    for (int r = 0; r < f->rowCount(); ++r)
        EXPECT_TRUE(f->rows()[size_t(r)].at(1).startsWith(fbfx->currentCode()));

    // "查看明细" of the first row: the detail of that bill item, its one child 其他.
    QObject::connect(fbfx, &KDiffResultFBFXView::sig_tabChange, [&](int) {
        detail->setTradeCode(fbfx->currentCode());
        detail->setCurrentRow(fbfx->detailRow());
        detail->reloadTabs();
        stack.setCurrentWidget(detail);
    });
    stack.setCurrentWidget(fbfx);
    fbfx->slot_onDetail(0);
    EXPECT_EQ(stack.currentWidget(), detail);
    EXPECT_EQ(detail->tabView()->selected(), QList<int>{0});
    const QString item = f->rows()[0].at(1);
    const FBFXDetailData *dd = detail->tableModel();
    EXPECT_EQ(rowsOf(dd), (QList<QStringList>{{"其他", perArea(earth[0], kFloorArea), perArea(earth[1], kSingleBuildArea)}}));
    for (int r = 0; r < dd->rowCount(); ++r)
        EXPECT_EQ(dd->rows()[size_t(r)].at(1).left(item.size()), item);
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

// The walkthrough's comparison: sample.KCE5 (1号楼, units A and B) typed as 1200 m2 and
// sample-single.KCE5 (单体工程, unit A alone) typed as 600 m2. The stand-in's quantity template
// has the group 工程量指标 (001, no measure of its own) over 土方工程量 (001001, the bills whose
// code starts 0101, in m3/m2), which its comparison model names a quantity of 建筑工程.
TEST(CompareResultTablesEndToEnd, MainQuantitiesShowTheGroupAsAHeadingOnThePageAndInTheWorkbook)
{
    kresulttest::App app;
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::startStandinWithCompareModel(standin));
    KDiffDataSource source;
    ASSERT_NO_FATAL_FAILURE(openSamples(source));
    const KTBTable nodes = source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    QStringList names;
    for (int i = 0; i < nodes.recordCount(); ++i) {
        const KTBRecord r = nodes.records(i);
        if (r.asInteger("NodeType") != 1)
            continue;
        names << r.asString("NodeName");
        r.setAsFloat(QStringLiteral("FloorArea"), names.size() == 1 ? 1200 : 600);
    }
    ASSERT_EQ(names, (QStringList{"1号楼", "单体工程"}));
    source.prepareCalculation();
    int finished = 0;
    source.forEachController([&](KCompareController *c) {
        QObject::connect(c, &KCompareController::sig_workFinished, [&](int e) {
            EXPECT_EQ(e, 0);
            ++finished;
        });
        c->queryData();
    });
    ASSERT_TRUE(kcomparetest::waitFor([&] { return finished == 2; }, ktest::kEventWaitMs));
    source.writeMatchResults();
    source.writeTemplates();

    // 土方工程量: 1号楼 (100 + 60) m3 / 1200 m2 = 0.1333, 单体工程 100 m3 / 600 m2 = 0.1667. The
    // group has no figure: blank, not 0.
    KDiffResultKVQView page;
    page.resize(1000, 700);
    page.show();
    page.setDataSource(&source);
    page.refresh();
    const KVQData *m = page.tableModel();
    ASSERT_EQ(m->rowCount(), 2);
    const auto line = [m](int r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c)).toString();
        return cells;
    };
    EXPECT_EQ(line(0), (QStringList{"1", "工程量指标", "", "", ""}));
    EXPECT_EQ(line(1), (QStringList{"1.1", "土方工程量", "m3/m2", "0.133", "0.167"}));
    // Its histogram has no bars of value; the child's bars are its figures.
    KVQHistogramDataSource *h = page.histogramSource();
    page.tableView()->selectRow(0);
    EXPECT_EQ(h->title(), QStringLiteral("工程量指标"));
    EXPECT_EQ(h->value(0), -1);
    EXPECT_EQ(h->value(1), -1);
    page.tableView()->selectRow(1);
    EXPECT_DOUBLE_EQ(h->value(0), 0.133);
    EXPECT_DOUBLE_EQ(h->value(1), 0.167);

    // The workbook's quantity sheet, as a spreadsheet reader sees it: the model's trade is a
    // section row with empty cells, the child has the same figures as numbers shown to two
    // decimals.
    KDiffExcelDatasource workbook;
    workbook.setSource(&source);
    workbook.reload();
    QTemporaryDir dir;
    KExportCompareResult exporter(nullptr, true);
    exporter.setDatasource(&workbook);
    ASSERT_TRUE(exporter.exportTo(dir.path() + QStringLiteral("/comparison.xlsx")));
    const QJsonObject book = kxr::read(exporter.lastPath());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonObject quantities = book.value("sheets").toArray().at(1).toObject();
    EXPECT_EQ(quantities.value("name").toString(), QStringLiteral("量指标"));
    const QJsonObject cells = quantities.value("cells").toObject();
    QStringList rows;
    for (int r = 2; cells.contains(QStringLiteral("B%1").arg(r)); ++r) {
        QStringList row;
        for (const char *c : {"B", "C", "D"})
            row << cells.value(QStringLiteral("%1%2").arg(QLatin1String(c)).arg(r)).toObject().value("shown").toString();
        rows << row.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, (QStringList{"            工程名称\r\n指标项|1号楼|单体工程", "建筑工程||", "土方工程量(m3/m2)|0.13|0.17"}));
    EXPECT_DOUBLE_EQ(cells.value("C4").toObject().value("num").toDouble(), 160.0 / 1200);
    EXPECT_DOUBLE_EQ(cells.value("D4").toObject().value("num").toDouble(), 100.0 / 600);
    KCompareModelManager::freeInstance();
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

} // namespace compareresultsendtoend_test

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

QString number(double v)
{
    return QString::number(v, 'f', 3);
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
    ASSERT_TRUE(kcomparetest::waitFor([&] { return finished == 2; }, 60000));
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

    // What the pages must show, read from MatchResult directly (with the remainders the
    // single-project page has added).
    QHash<QString, QPair<double, double>> values; // project|code → first (UnitIndex, Percent) of the cost records
    QHash<QString, QString> names;                // code → name
    for (int i = match.recordCount() - 1; i >= 0; --i) {
        const KTBRecord r = match.records(i);
        if (r.asInteger("ZBModelType") != 1)
            continue;
        const QString code = r.asString("PbsElementCode");
        values.insert(r.asString("MciProjPbsElementID") + '|' + code, qMakePair(r.asFloat("UnitIndex"), r.asFloat("Percent")));
        names.insert(code, r.asString("PbsElementName"));
    }
    const QStringList projects = source.projectIds();
    ASSERT_EQ(projects.size(), 2);


    // The single-project page: every element row holds the values of its code.
    const DXGCViewData *d = dxgc->tableModel();
    ASSERT_GT(d->rowCount(), 1);
    ASSERT_EQ(d->columnCount(), 6);
    for (int p = 0; p < 2; ++p) {
        const auto whole = values.value(projects.at(p) + "|001");
        EXPECT_EQ(d->data(d->index(0, 2 + 2 * p)).toString(), number(whole.first)) << p;
        EXPECT_EQ(d->data(d->index(0, 3 + 2 * p)).toString(), number(whole.second)) << p;
    }
    int checked = 0;
    for (int r = 1; r < d->rowCount(); ++r) {
        const QString code = d->rowCode(r - 1);
        EXPECT_EQ(d->data(d->index(r, 1)).toString(), names.value(code)) << code.toStdString();
        for (int p = 0; p < 2; ++p) {
            const auto v = values.value(projects.at(p) + '|' + code);
            EXPECT_EQ(d->data(d->index(r, 2 + 2 * p)).toString(), number(v.first)) << code.toStdString();
            EXPECT_EQ(d->data(d->index(r, 3 + 2 * p)).toString(), number(v.second)) << code.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(dxgc->histogramSource()->count(), 2);

    // The bill-item page's first trade.
    fbfx->reloadTabs();
    ASSERT_FALSE(fbfx->trades().empty());
    const FBFXData *f = fbfx->tableModel();
    ASSERT_EQ(fbfx->trades().front().at(1), QStringLiteral("001"));
    ASSERT_GT(f->rowCount(), 0);
    for (int r = 0; r < f->rowCount(); ++r) {
        const QString code = f->rows()[size_t(r)].at(1);
        EXPECT_TRUE(code.startsWith(fbfx->currentCode()));
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(f->data(f->index(r, 1 + p)).toString(), number(values.value(projects.at(p) + '|' + code).first)) << code.toStdString();
    }

    // "查看明细" of the first row: the detail of that bill item.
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
    for (int r = 0; r < dd->rowCount(); ++r) {
        const QString code = dd->rows()[size_t(r)].at(1);
        EXPECT_EQ(code.left(item.size()), item);
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(dd->data(dd->index(r, 1 + p)).toString(), number(values.value(projects.at(p) + '|' + code).first));
    }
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
    ASSERT_TRUE(kcomparetest::waitFor([&] { return finished == 2; }, 60000));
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

// 横向对比 from the pricing flow's result page, as a cost engineer takes it: sample-single.KCE5 and
// sample.KCE5 priced to their index pages, then compared in the comparison centre. Each index page
// shows the figures worked out here from the samples' bills and the stand-in's template (with a
// quantity element of the bills no bill code measured); every figure of the centre's chart, its
// cost-profession chart and its workbook is the one worked out, and for each project the one its
// own index page shows for the same element.
#include "kbyhand.h"
#include "ktestsupport.h"
#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxbarchartitem.h"
#include "comparecentre/charts/kmxchartlegend.h"
#include "comparecentre/charts/kmxcharttitlebar.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/detail/kmxcompareindexdetail.h"
#include "comparecentre/detail/kmxtradedatasource.h"
#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "kdiffdialoganswer.h"
#include "klookcheck.h"
#include "kpagecheck.h"
#include "kpricingcomparetab.h"
#include "kpricingsamplepair.h"
#include "kservicepagestestsupport.h"
#include "kuserinput.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include "compare/kcomparemodelmanager.h"
#include "compare/kexportcompareresult.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalcomparison_test {

using namespace kservicepages;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs) { return ktest::waitFor(done, ms); }

using ktest::answerFileDialog;

// A picture of the tab once the layouts and paints its last change asked for are done.
void picture(QWidget *tab, const QString &pictures, const char *name)
{
    if (pictures.isEmpty())
        return;
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    tab->grab().save(pictures + QLatin1Char('/') + QLatin1String(name));
}

// The tab as a person sees it: every text as wide as its label lets it be, none drawn over
// another.
void expectLooksFinished(QWidget *tab, const char *picture)
{
    QStringList cut;
    for (QWidget *w : klook::shownControls(tab))
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap() && label->textFormat() != Qt::RichText &&
                                                      label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << klook::describe(label);
    EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "") << picture;
    EXPECT_EQ(klook::overlappingTexts(tab).join(QLatin1Char('\n')).toStdString(), "") << picture;
    // The tab's own green is what shows where a page leaves a gap.
    const QImage image = tab->grab().toImage();
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            green += image.pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_EQ(green, 0) << picture;
}

// A cost-profession chart laid out at its first show: its title whole, every bar right of the
// names and in its row, every project named in its row, and no name anywhere else.
void expectChartLaidOut(KMXCompareBarWidget *widget, const char *picture)
{
    SCOPED_TRACE(picture);
    const QLabel *title = widget->titleBar()->titleLabel();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << title->text().toStdString();
    KMXBarChart *chart = widget->chart();
    ASSERT_GT(chart->builtRows(), 0);
    ASSERT_GT(chart->builtSeries(), 0);
    const int rowHeight = chart->height() / chart->builtRows();
    QList<const QLabel *> names;
    QStringList projects;
    for (int r = 0; r < chart->builtRows(); ++r) {
        projects << chart->rowName(r)->text();
        for (const QLabel *label : chart->rowName(r)->labels()) {
            names << label;
            EXPECT_TRUE(label->isVisible() && label->y() >= r * rowHeight && label->y() < (r + 1) * rowHeight)
                << projects.last().toStdString();
        }
        for (int s = 0; s < chart->builtSeries(); ++s) {
            auto *item = qobject_cast<IndexItem *>(chart->bar(r, s));
            ASSERT_TRUE(item) << r << " " << s;
            const QRect bar = item->bar()->geometry();
            EXPECT_TRUE(item->bar()->isVisible() && bar.x() >= 110 && bar.y() >= r * rowHeight && bar.width() > 0)
                << item->name().toStdString() << " at " << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height();
        }
    }
    for (const QLabel *label : chart->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isVisible() && projects.contains(label->text())) {
            EXPECT_TRUE(names.contains(label)) << label->text().toStdString() << " at " << label->x() << "," << label->y();
        }
    }
    for (int i = 0; i < widget->legend()->entryCount(); ++i)
        EXPECT_TRUE(widget->legend()->label(i)->isVisible()) << i;
}

const kpricing::PairProject *projectNamed(const QList<kpricing::PairProject> &pair, const QString &name)
{
    for (const kpricing::PairProject &p : pair)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The tree page as the user leaves it: the ticks cleared, then every unit ticked; on to the
// confirmation page, where the area 1200 is typed, and to the results.
void tickEveryUnitAndConfirm(KMXValuaWidget *window)
{
    ASSERT_TRUE(waitFor([&] { return window->currentPage() == window->treePage(); }));
    KMXTreeFrame *frame = window->treePage()->tree()->trees().value(0);
    ASSERT_TRUE(frame);
    QTreeWidget *tree = frame->treeWidget();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    kvalweb::clickCheck(tree, tree->topLevelItem(0));
    QList<QTreeWidgetItem *> units;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->childCount() == 0)
            units << *it;
    ASSERT_FALSE(units.isEmpty());
    for (QTreeWidgetItem *unit : qAsConst(units))
        kvalweb::clickCheck(tree, unit);
    QTest::mouseClick(window->treePage()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window->currentPage() == window->confirmPage(); }));
    kvalweb::confirmWithArea(window, QStringLiteral("1200"));
    ASSERT_TRUE(waitFor([&] { return window->resultsShown(); }, ktest::kEventWaitMs));
}

// The index page of a priced file: the rows of its costs, its trades and its quantities.
QList<kpagecheck::Row> indexPageRows(KMXValuaWidget *window, Shown *page = nullptr)
{
    window->slot_setResultType(window->uuid(), 2);
    if (!waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }))
        return {};
    const Shown shown = show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size());
    if (page)
        *page = shown;
    QList<kpagecheck::Row> rows;
    for (const kpagecheck::Row &r : pageRows(shown, QString(), QStringLiteral("指标结果")))
        if (r.table == QStringLiteral("单项工程造价指标") || r.table == QStringLiteral("专业造价指标") ||
            r.table == QStringLiteral("工程量指标"))
            rows << r;
    return rows;
}

// A figure as a page shows it, at the decimals it shows: the page's own text.
QString shownAs(const kpagecheck::Figure &f) { return kbyhand::rounded(f.value, f.decimals); }

// The index page of a file of the pair shows the figures worked out for its project: 工程造价
// and its parts with their shares, the trade 建筑工程 the whole cost, and the quantities, those
// of the bills no bill code measured one by one under 其他工程量. Its cost figures by name.
QHash<QString, double> expectIndexPageOf(const QList<kpagecheck::Row> &rows, const kpricing::PairProject &p)
{
    SCOPED_TRACE(p.name.toStdString());
    QHash<QString, double> figures;
    QHash<QString, kpagecheck::Row> costs;
    QList<kpagecheck::Row> quantities;
    for (const kpagecheck::Row &r : rows) {
        if (r.table == QStringLiteral("工程量指标"))
            quantities << r;
        else
            costs.insert(kpagecheck::nameOf(r), r);
    }
    for (const kpricing::PairIndex &i : p.indices) {
        kpagecheck::Row key;
        key.path = QStringList{i.name};
        key.unit = QStringLiteral("元/m2");
        const kpagecheck::Row r = costs.value(kpagecheck::nameOf(key));
        EXPECT_TRUE(r.per.shown) << i.name.toStdString();
        // By hand: the cost over the area, and over the whole cost, on their digits' integers.
        EXPECT_EQ(shownAs(r.per), kbyhand::quotient(i.cost, p.area, r.per.decimals)) << i.name.toStdString();
        EXPECT_EQ(shownAs(r.share), kbyhand::quotient(i.cost, p.index(QStringLiteral("工程造价"))->cost, r.share.decimals))
            << i.name.toStdString();
        figures.insert(i.name, r.per.value);
    }
    kpagecheck::Row tradeKey;
    tradeKey.path = QStringList{QStringLiteral("建筑工程")};
    tradeKey.unit = QStringLiteral("元/m2");
    const kpagecheck::Row trade = costs.value(kpagecheck::nameOf(tradeKey));
    EXPECT_TRUE(trade.per.shown);
    EXPECT_EQ(shownAs(trade.per), kbyhand::quotient(p.index(QStringLiteral("工程造价"))->cost, p.area, trade.per.decimals));
    figures.insert(QStringLiteral("建筑工程"), trade.per.value);

    // 工程量指标 over 土方工程量 and 其他工程量, which is over the other bills one by one; the two
    // groups are headings without figures.
    const QString top = QStringLiteral("工程量指标"), other = QStringLiteral("其他工程量");
    QStringList paths, expected{top};
    QList<int> measured;
    for (const kpagecheck::Row &r : qAsConst(quantities))
        paths << r.path.join(QLatin1Char('/'));
    for (int i = 0; i < p.quantities.size(); ++i) {
        if (i == 1)
            expected << top + QLatin1Char('/') + other;
        measured << expected.size();
        expected << (i == 0 ? top : top + QLatin1Char('/') + other) + QLatin1Char('/') + p.quantities.at(i).name;
    }
    EXPECT_EQ(paths.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    if (paths != expected)
        return figures;
    for (int at = 0; at < quantities.size(); ++at) {
        const kpagecheck::Row &r = quantities.at(at);
        const int i = measured.indexOf(at);
        if (i < 0) {
            EXPECT_FALSE(r.per.shown || r.total.shown) << paths.at(at).toStdString();
            continue;
        }
        const kpricing::PairQuantity &q = p.quantities.at(i);
        EXPECT_EQ(r.unit, q.unit) << paths.at(at).toStdString();
        EXPECT_TRUE(r.per.shown && r.total.shown) << paths.at(at).toStdString();
        EXPECT_EQ(shownAs(r.per), kbyhand::quotient(q.quantity, p.area, r.per.decimals)) << paths.at(at).toStdString();
        EXPECT_EQ(shownAs(r.total), kbyhand::rounded(q.quantity, r.total.decimals)) << paths.at(at).toStdString();
    }
    return figures;
}

} // namespace

namespace {

// sample-single and the sample priced, then compared through the comparison centre; with
// pictures, the centre's pages are pictured there.
void compareFromTheResultPage(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    // The template with a quantity element of the bills no bill code measured, for both files.
    QString error;
    ASSERT_TRUE(standin.addReply(kpricing::templatesWithLeftoverQuantities(QStringLiteral(KWS_FIXTURE_DIR)), &error))
        << error.toStdString();
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    KActionService::getInstance()->addCompareModelObserver(model);
    KActionService::getInstance()->loadCompareModel();
    ASSERT_TRUE(waitFor([&] { return !model->getTradeList().isEmpty(); }));
    KActionService::getInstance()->removeCompareModelObserver(model);
    const QList<kpricing::PairProject> pair = kpricing::samplePair();
    const kpricing::PairProject &building = pair.at(0);
    const kpricing::PairProject &single = pair.at(1);
    KOpenProjFile opener;
    // sample-single priced first to its own index page: the figures of 单体工程.
    QHash<QString, double> singlePage;
    {
        std::unique_ptr<KMXValuaWidget> singleWindow;
        const QMetaObject::Connection opened = kvalweb::openSample(opener, singleWindow, QStringLiteral("sample-single.KCE5"));
        ASSERT_TRUE(singleWindow);
        const QString singleUuid = singleWindow->uuid();
        ASSERT_NO_FATAL_FAILURE(tickEveryUnitAndConfirm(singleWindow.get()));
        singlePage = expectIndexPageOf(indexPageRows(singleWindow.get()), single);
        QObject::disconnect(opened);
        ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, singleWindow, singleUuid));
    }

    // The sample priced to its index page, which stays open: the figures of 示例工程 (1号楼).
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection openConnection = kvalweb::openSample(opener, window);
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();
    ASSERT_NO_FATAL_FAILURE(kvalweb::runToResults(window.get()));
    Shown indexPage;
    const QHash<QString, double> buildingPage = expectIndexPageOf(indexPageRows(window.get(), &indexPage), building);
    EXPECT_TRUE(hasRow(indexPage.rows, {"横向对比"}) || indexPage.text.contains(QStringLiteral("横向对比")));
    const double tradeOnIndexPage = buildingPage.value(QStringLiteral("建筑工程"));

    // 横向对比: the sample and sample-single in the comparison centre, as the main window lays it out.
    QTemporaryDir files;
    for (const char *f : {kpricing::kSample, kpricing::kSampleSingle})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES) + QLatin1Char('/') + QFileInfo(QLatin1String(f)).fileName(),
                                files.filePath(QFileInfo(QLatin1String(f)).fileName())));
    kflows::setStoredFolder(0, files.path());
    std::unique_ptr<KMXCompareTabWidget> tab;
    QObject page;
    kpricing::openComparisonsInTab(&page, tab);
    kdiff::setAnswerHook([](QDialog *) { return 1; });
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    QSignalSpy failures(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);
    answerFileDialog({QStringLiteral("sample.KCE5"), QStringLiteral("sample-single.KCE5")});
    opener.slot_openCompareFile();
    ASSERT_TRUE(tab);
    const QString win = tab->centerWidget()->compareWinId();
    KMXFirstPanelWidget *first = tab->centerWidget()->firstPanel();
    ASSERT_TRUE(waitFor([&] {
        const auto s = first->states();
        return (s.size() == 2 && std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; })) ||
               !failures.isEmpty();
    }, ktest::kEventWaitMs));
    ASSERT_TRUE(failures.isEmpty());
    // Both files read: the step the title names is the next one, whole.
    ASSERT_TRUE(waitFor([&] { return tab->stepLabel()->text() == QStringLiteral("确认工程信息"); }));
    // Each row with its file's area: 1200 m2 for both, 单体工程's from its project attribute.
    for (const QString &id : first->states().keys()) {
        KMXProcessItem *row = first->panel()->item(id);
        const kpricing::PairProject *p = projectNamed(pair, row->projectName());
        ASSERT_TRUE(p || row->projectName() == QString::fromUtf8(kpricing::kProjectName)) << row->projectName().toStdString();
        EXPECT_EQ(row->floorArea(), p ? p->area : building.area) << row->projectName().toStdString();
    }
    picture(tab.get(), pictures, "01-centre-with-the-areas.png");
    expectLooksFinished(tab.get(), "01");
    ASSERT_NO_FATAL_FAILURE(kpricing::chooseCategory(tab->centerWidget()->categorySelector(), QStringLiteral("住宅")));
    ASSERT_TRUE(waitFor([&] { return tab->centerWidget()->startButton()->isEnabled(); }));
    tab->centerWidget()->startButton()->click();
    ASSERT_TRUE(waitFor([&] { return results.count() == 1 || !failures.isEmpty(); }, ktest::kEventWaitMs));
    ASSERT_TRUE(failures.isEmpty());
    KMXCompareResultWidget *result = tab->resultWidget();
    picture(tab.get(), pictures, "02-cost-per-m2.png");
    expectLooksFinished(tab.get(), "02");

    // The projects by the names the centre shows them under: the sample's whole project is 1号楼's.
    auto expectedOf = [&](const QString &name) -> const kpricing::PairProject * {
        if (name == QString::fromUtf8(kpricing::kProjectName))
            return &building;
        return projectNamed(pair, name);
    };
    // Each project's own index page: 单体工程's is sample-single's, 示例工程's the sample's. A
    // figure of the centre is the page's at the page's two decimals.
    auto ownPage = [&](const QString &name) -> const QHash<QString, double> & {
        return expectedOf(name) == &single ? singlePage : buildingPage;
    };
    auto onItsPage = [&](double centre, const QString &project, const QString &index) {
        EXPECT_TRUE(ownPage(project).contains(index)) << project.toStdString() << " " << index.toStdString();
        EXPECT_EQ(kbyhand::rounded(centre, 2), kbyhand::rounded(ownPage(project).value(index), 2))
            << project.toStdString() << " " << index.toStdString();
    };
    // The chart: each project's cost per m2.
    KMXChartHistogramLayout *bars = result->histogramView()->histogramLayout();
    ASSERT_EQ(bars->barCount(), 2);
    for (int i = 0; i < bars->barCount(); ++i) {
        const kpricing::PairProject *p = expectedOf(bars->nameItem(i)->name());
        ASSERT_TRUE(p) << bars->nameItem(i)->name().toStdString();
        EXPECT_EQ(bars->numberItem(i)->number()->text(), kbyhand::quotient(p->index(QStringLiteral("工程造价"))->cost, p->area, 3));
        onItsPage(bars->numberItem(i)->number()->text().toDouble(), bars->nameItem(i)->name(), QStringLiteral("工程造价"));
    }
    // The cost-profession chart: 建筑工程 is the whole cost, as on the index page; within it the
    // three parts.
    QTest::mouseClick(result->bottomButton(), Qt::LeftButton);
    picture(tab.get(), pictures, "03-cost-professions.png");
    expectLooksFinished(tab.get(), "03");
    expectChartLaidOut(result->barWidget(), "03");
    KMXTradeDataSource *trades = result->barWidget()->tradeDataSource();
    auto valueOf = [&](const QString &project, const QString &series) {
        for (int r = 0; r < trades->rowCount(); ++r)
            for (int s = 0; s < trades->seriesCount(); ++s)
                if (trades->rowName(r) == project && trades->seriesName(s) == series) {
                    bool has = false;
                    const double v = trades->value(r, s, &has);
                    return has ? v : std::nan("");
                }
        return std::nan("");
    };
    ASSERT_EQ(trades->rowCount(), 2);
    for (int r = 0; r < trades->rowCount(); ++r) {
        const QString name = trades->rowName(r);
        const kpricing::PairProject *p = expectedOf(name);
        ASSERT_TRUE(p) << name.toStdString();
        EXPECT_NEAR(valueOf(name, QStringLiteral("建筑工程")), p->index(QStringLiteral("工程造价"))->perM2, 1e-9 * p->area)
            << name.toStdString();
        if (p == &building) {
            EXPECT_EQ(kbyhand::rounded(valueOf(name, QStringLiteral("建筑工程")), 2), kbyhand::rounded(tradeOnIndexPage, 2));
        }
        onItsPage(valueOf(name, QStringLiteral("建筑工程")), name, QStringLiteral("建筑工程"));
    }
    // The user opens 建筑工程 by its bar: the trade's parts.
    auto *trade = qobject_cast<IndexItem *>(result->barWidget()->chart()->bar(0, 0));
    ASSERT_TRUE(trade && trade->name() == QStringLiteral("建筑工程"));
    QTest::mouseClick(trade->bar(), Qt::LeftButton);
    ASSERT_EQ(result->currentPage(), 2);
    KMXCompareFbfxWindow *parts = result->indexDetail()->fbfxWindow();
    picture(tab.get(), pictures, "04-the-trades-parts.png");
    expectLooksFinished(tab.get(), "04");
    expectChartLaidOut(parts, "04");
    EXPECT_EQ(parts->titleBar()->titleLabel()->text(), QStringLiteral("建筑工程分部指标对比"));
    trades = parts->tradeDataSource();
    ASSERT_EQ(trades->rowCount(), 2);
    for (int r = 0; r < trades->rowCount(); ++r) {
        const kpricing::PairProject *p = expectedOf(trades->rowName(r));
        for (const char *part : {"土石方工程", "其他工程", "措施项目"}) {
            EXPECT_NEAR(valueOf(trades->rowName(r), QString::fromUtf8(part)), p->index(QString::fromUtf8(part))->perM2, 1e-9 * p->area)
                << trades->rowName(r).toStdString() << " " << part;
            onItsPage(valueOf(trades->rowName(r), QString::fromUtf8(part)), trades->rowName(r), QString::fromUtf8(part));
        }
    }

    // The centre's workbook, read by openpyxl: every figure the one worked out.
    QTemporaryDir out;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        return out.filePath(QStringLiteral("comparison.xlsx"));
    });
    QTest::mouseClick(result->bottomButton(), Qt::LeftButton);
    KExportCompareResult::setSaveFileHook({});
    QFile book(out.filePath(QStringLiteral("comparison.xlsx")));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    const QByteArray bytes = book.readAll();
    const QList<kpagecheck::Row> rows = workbookComparisonRows(bytes);
    int checked = 0;
    for (const kpagecheck::Row &r : rows) {
        const kpricing::PairProject *p = expectedOf(r.project);
        ASSERT_TRUE(p) << r.project.toStdString() << " " << r.path.join('/').toStdString();
        const QString name = r.path.last() == QStringLiteral("建筑工程") || r.path.size() == 1 ? QStringLiteral("工程造价") : r.path.last();
        const kpricing::PairIndex *i = p->index(name);
        ASSERT_TRUE(i) << name.toStdString();
        ASSERT_TRUE(r.per.shown) << r.path.join('/').toStdString();
        EXPECT_NEAR(r.per.value, i->perM2, 1e-9 * i->perM2) << r.project.toStdString() << " " << r.path.join('/').toStdString();
        onItsPage(r.per.value, r.project, name);
        ++checked;
    }
    // 工程总造价, 建筑工程 and its three parts, for each project.
    EXPECT_EQ(checked, 10);
    EXPECT_EQ(kpagecheck::parentFaults(rows), QStringList());

    kdiff::setAnswerHook({});
    ASSERT_TRUE(kpricing::closeComparisonTab(tab, win, opener, &waitFor));

    QObject::disconnect(openConnection);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
    KCompareModelManager::freeInstance();
}

} // namespace

TEST(ComparisonAgreesWithIndexPages, FromThePricingResultPageThroughTheComparisonCentre)
{
    compareFromTheResultPage(QString());
}

TEST(ComparisonAgreesWithIndexPagesScreens, TheComparisonCentreForAPerson)
{
    kservicepages::walkOnDisplay(compareFromTheResultPage);
}

} // namespace kvalcomparison_test

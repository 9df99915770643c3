// 横向对比 from the pricing flow's result page, as a cost engineer takes it: sample.KCE5 priced to
// its index page, then compared with sample-single.KCE5 in the comparison centre. Every figure of
// the centre's chart, its cost-profession chart and its workbook is the one worked out here from
// the samples' bills and the stand-in's template, and for 示例工程 the one the index page shows
// for the same element.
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
#include "kpricingsamplepair.h"
#include "kservicepagestestsupport.h"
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
#include <QWebFrame>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalcomparison_test {

using namespace kservicepages;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 30000) { return QTest::qWaitFor(done, ms); }

// Chooses the named files in the next open dialog once it is up.
void answerFileDialog(const QStringList &names)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, names] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        QStringList quoted;
        for (const QString &n : names)
            quoted << QLatin1Char('"') + n + QLatin1Char('"');
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    timer->start(20);
}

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
    for (const QLabel *label : chart->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        if (label->isVisible() && projects.contains(label->text()))
            EXPECT_TRUE(names.contains(label)) << label->text().toStdString() << " at " << label->x() << "," << label->y();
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

} // namespace

namespace {

// The sample priced, then compared with sample-single through the comparison centre; with
// pictures, the centre's pages are pictured there.
void compareFromTheResultPage(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::JobGlobals globals(standin, QStringLiteral("101"), QStringLiteral("居住建筑"), QStringLiteral("101001"),
                                      QStringLiteral("住宅"));
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    g_pUserInfo->m_strAccessToken = QStringLiteral("access-token-7");
    g_pUserInfo->m_strRefreshToken = QStringLiteral("refresh-token-7");
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    KActionService::getInstance()->addCompareModelObserver(model);
    KActionService::getInstance()->loadCompareModel();
    ASSERT_TRUE(waitFor([&] { return !model->getTradeList().isEmpty(); }));
    KActionService::getInstance()->removeCompareModelObserver(model);

    // The sample priced to its index page: the figures of its cost and of its trade.
    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection openConnection = kvalweb::openSample(opener, window);
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();
    ASSERT_NO_FATAL_FAILURE(kvalweb::runToResults(window.get()));
    window->slot_setResultType(uuid, 2);
    ASSERT_TRUE(waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }));
    const Shown indexPage = show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size());
    EXPECT_TRUE(hasRow(indexPage.rows, {"横向对比"}) || indexPage.text.contains(QStringLiteral("横向对比")));
    QHash<QString, kpagecheck::Row> shown;
    for (const kpagecheck::Row &r : pageRows(indexPage, QString(), QStringLiteral("指标结果")))
        if (r.table == QStringLiteral("单项工程造价指标") || r.table == QStringLiteral("专业造价指标"))
            shown.insert(kpagecheck::nameOf(r), r);
    const QList<kpricing::PairProject> pair = kpricing::samplePair();
    const kpricing::PairProject &building = pair.at(0);
    // The index page's figures are those worked out: 工程造价 1250.00, its parts with their shares,
    // and the trade 建筑工程 the whole cost.
    for (const kpricing::PairIndex &i : building.indices) {
        kpagecheck::Row key;
        key.path = QStringList{i.name};
        key.unit = QStringLiteral("元/m2");
        const kpagecheck::Row r = shown.value(kpagecheck::nameOf(key));
        ASSERT_TRUE(r.per.shown) << i.name.toStdString();
        EXPECT_EQ(QString::number(r.per.value, 'f', 2), QString::number(i.perM2, 'f', 2)) << i.name.toStdString();
        EXPECT_EQ(QString::number(r.share.value * 100, 'f', 2), QString::number(i.share * 100, 'f', 2)) << i.name.toStdString();
    }
    kpagecheck::Row tradeKey;
    tradeKey.path = QStringList{QStringLiteral("建筑工程")};
    tradeKey.unit = QStringLiteral("元/m2");
    ASSERT_TRUE(shown.value(kpagecheck::nameOf(tradeKey)).per.shown);
    const double tradeOnIndexPage = shown.value(kpagecheck::nameOf(tradeKey)).per.value;
    EXPECT_EQ(QString::number(tradeOnIndexPage, 'f', 2), QString::number(building.index(QStringLiteral("工程造价"))->perM2, 'f', 2));

    // 横向对比: the sample and sample-single in the comparison centre, as the main window lays it out.
    QTemporaryDir files;
    for (const char *f : {kpricing::kSample, kpricing::kSampleSingle})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES) + QLatin1Char('/') + QFileInfo(QLatin1String(f)).fileName(),
                                files.filePath(QFileInfo(QLatin1String(f)).fileName())));
    kflows::setStoredFolder(0, files.path());
    std::unique_ptr<KMXCompareTabWidget> tab;
    QObject page;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_openCompareFileOk, &page,
                     [&](const QString &win, const QString &job, const QString &file, int count) {
                         tab = std::make_unique<KMXCompareTabWidget>(win, nullptr);
                         tab->resize(990, 620);
                         tab->show();
                         Q_EMIT g_pNoticeBoard->sig_startCompareProjThread(win, job, file, count);
                     });
    kdiff::setAnswerHook([](QDialog *) { return 1; });
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    QSignalSpy failures(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);
    answerFileDialog({QStringLiteral("sample.KCE5"), QStringLiteral("sample-single.KCE5")});
    opener.slot_openCompareFile();
    ASSERT_TRUE(tab);
    const QString win = tab->centerWidget()->compareWinId();
    KMXFirstPanelWidget *first = tab->centerWidget()->firstPanel();
    ASSERT_TRUE(waitFor([&] {
        const QMap<QString, int> s = first->states();
        return (s.size() == 2 && std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; })) ||
               !failures.isEmpty();
    }, 60000));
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
    KMXProtyLineFrame *selector = tab->centerWidget()->categorySelector();
    QTest::mouseClick(selector->m_textLabel, Qt::LeftButton);
    QLabel *house = nullptr;
    for (QLabel *label : selector->m_dropDown->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("住宅"))
            house = label;
    ASSERT_TRUE(house);
    QTest::mouseClick(house, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return tab->centerWidget()->startButton()->isEnabled(); }));
    tab->centerWidget()->startButton()->click();
    ASSERT_TRUE(waitFor([&] { return results.count() == 1 || !failures.isEmpty(); }, 90000));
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
    // The chart: each project's cost per m2.
    KMXChartHistogramLayout *bars = result->histogramView()->histogramLayout();
    ASSERT_EQ(bars->barCount(), 2);
    for (int i = 0; i < bars->barCount(); ++i) {
        const kpricing::PairProject *p = expectedOf(bars->nameItem(i)->name());
        ASSERT_TRUE(p) << bars->nameItem(i)->name().toStdString();
        EXPECT_EQ(bars->numberItem(i)->number()->text(), QString::number(p->index(QStringLiteral("工程造价"))->perM2, 'f', 3));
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
            EXPECT_EQ(QString::number(valueOf(name, QStringLiteral("建筑工程")), 'f', 2), QString::number(tradeOnIndexPage, 'f', 2));
        }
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
        for (const char *part : {"土石方工程", "其他工程", "措施项目"})
            EXPECT_NEAR(valueOf(trades->rowName(r), QString::fromUtf8(part)), p->index(QString::fromUtf8(part))->perM2, 1e-9 * p->area)
                << trades->rowName(r).toStdString() << " " << part;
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
        ++checked;
    }
    // 工程总造价, 建筑工程 and its three parts, for each project.
    EXPECT_EQ(checked, 10);
    EXPECT_EQ(kpagecheck::parentFaults(rows), QStringList());

    kdiff::setAnswerHook({});
    tab.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QHash<QString, QThread *> threads = g_mapCompareThread.value(win);
    Q_EMIT g_pNoticeBoard->sig_quitCompareThread(win);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(threads.cbegin(), threads.cend(), [](QThread *t) { return !t || t->isFinished(); });
    }));
    opener.deleteFinishedComparisons();

    kvaltest::setModalHook([](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            box->m_secondBtn->click();
        return 0;
    });
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    kvaltest::setModalHook(nullptr);
    ASSERT_NO_FATAL_FAILURE(kvalweb::endTheJob(opener, uuid));
    QObject::disconnect(openConnection);
    window.reset();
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

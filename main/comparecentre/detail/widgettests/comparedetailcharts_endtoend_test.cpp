// The detail charts over the job data of a real comparison: three pricing files opened through the
// job owner as comparison jobs, read, given their templates and calculated against the web-service
// stand-in, then shown in the bar widget, the index detail and its quantity histogram.
#include "kmxdetailtestsupport.h"
#include "ktestsupport.h"

#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxbarchartitem.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxcharttitlebar.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/detail/kmxcompareindexdetail.h"
#include "comparecentre/detail/kmxindexitem.h"
#include "comparecentre/detail/kmxtradedatasource.h"
#include "flows/kopenprojfile.h"
#include "kbyhand.h"
#include "kpricingfixtures.h"
#include "kuserinput.h"
#include "kwebservicestandin.h"
#include "shell/readconfigfile.h"

#include "compare/kcompareopen.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "noticeboard/noticeboard.h"
#include "service/kactionservice.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparedetailcharts_endtoend_test {

using namespace detailtest;

namespace {

// The trade that the calculated price element and its quantity index belong to in the model the
// stand-in serves.
const QString kTrade = QStringLiteral("建筑工程");
const QString kQuantity = QStringLiteral("土方工程量");


bool spinUntil(const std::function<bool()> &done, int ms = ktest::kEventWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Answers the job owner's file dialog, once it lists every name, with those names.
struct DialogAnswer {
    bool answered = false;
    explicit DialogAnswer(const QStringList &names)
    {
        auto *timer = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, names, tries] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QStringList listed;
            if (auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView")); view && view->model())
                for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                    listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
            bool all = true;
            for (const QString &n : names)
                all = all && listed.contains(n);
            if (!all && ++*tries < 250)
                return;
            timer->stop();
            timer->deleteLater();
            answered = true;
            if (!all) {
                dialog->reject();
                return;
            }
            ktest::acceptFiles(dialog, names);
        });
        timer->start(20);
    }
};

struct Owner {
    KOpenProjFile *opener;
    Owner()
    {
        // No extraction library is needed by comparison jobs.
        g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
        opener = new KOpenProjFile;
        g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    }
    ~Owner()
    {
        for (const QString &id : g_mapThread.keys()) {
            if (QThread *t = g_mapThread.value(id))
                t->quit();
            g_lstDelThreadID.appendIfAbsent(id);
        }
        spinUntil([] {
            for (QThread *t : g_mapThread.values())
                if (t && !t->isFinished())
                    return false;
            return true;
        }, ktest::kEventWaitMs);
        opener->deleteFinishedJobs();
        opener->deleteFinishedComparisons();
        g_lstDelThreadID.clear();
        delete opener;
    }
};

// What a project shows, worked out from its file's figures at its 1200 m2 (the comparison model
// files 土石方工程, 其他工程 and 措施项目 under 建筑工程, so the trade is the whole cost):
//   甲 and 丙, sample.KCE5 with units A and B: 建筑工程 (500,000 + 900,000 + 100,000) / 1200 =
//   1250; 土方工程量 (100 + 60) m3 / 1200 m2 = 0.1333... -> 0.133
//   乙, sample-single.KCE5, unit A alone: (300,000 + 550,000 + 50,000) / 1200 = 750;
//   100 m3 / 1200 m2 = 0.08333... -> 0.083
struct ByHand {
    const char *name;
    double cost;     // of 建筑工程
    double quantity; // m3 of 土方工程量
};

const ByHand kByHand[] = {
    {"甲", kpricing::kKind1Bill0101 + kpricing::kKind1Other + kpricing::kKind1Measures,
     kpricing::kUnitAItem1Quantity + kpricing::kUnitBItem1Quantity},
    {"乙", kpricing::kUnitAItem1Amount + kpricing::kUnitAItem2Amount + kpricing::kUnitAItem3Amount + kpricing::kUnitMeasuresAmount,
     kpricing::kUnitAItem1Quantity},
    {"丙", kpricing::kKind1Bill0101 + kpricing::kKind1Other + kpricing::kKind1Measures,
     kpricing::kUnitAItem1Quantity + kpricing::kUnitBItem1Quantity},
};

const ByHand *byHand(const QString &name)
{
    for (const ByHand &p : kByHand)
        if (name == QString::fromUtf8(p.name))
            return &p;
    return nullptr;
}

} // namespace

TEST(CompareDetailChartsFromJobData, ARealRunOfThreeFilesShowsInTheDetailCharts)
{
    initApplication();
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
    QTemporaryDir scratch;
    kcompareopen::setWorkRoot(scratch.filePath("calc"));
    const QString savedAppPath = g_strAppPath;
    // The jobs read the program's data beside it; no first-use files are there.
    g_strAppPath = QCoreApplication::applicationDirPath();
    // Read at start, as the program does, before the addresses point at the stand-in.
    ReadConfigFile::getInstance();
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    g_strServerUrl = standin.productUrl();
    g_strCheckNetUrl = g_strServerUrl;
    kglobal::checkNetNow();
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    g_mapProjCity.insert(kpricing::kRegion, kpricing::kProvince);

    // The comparison model as the program loads it.
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    KActionService::getInstance()->addCompareModelObserver(model);
    KActionService::getInstance()->loadCompareModel();
    ASSERT_TRUE(spinUntil([&] { return !model->getTradeList().isEmpty(); }, ktest::kEventWaitMs));
    KActionService::getInstance()->removeCompareModelObserver(model);

    // Three pricing files opened as one comparison by the job owner.
    QTemporaryDir inputs;
    const QStringList names{"甲.KCE5", "乙.KCE5", "丙.KCE5"};
    const char *sources[] = {kpricing::kSample, kpricing::kSampleSingle, kpricing::kSample};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/") + QString::fromLatin1(sources[i]).section('/', -1),
                                inputs.filePath(names.at(i))));
    ReadConfigFile::getInstance()->setKCEPath(inputs.path());
    QSignalSpy opened(g_pNoticeBoard, &NoticeBoard::sig_openCompareFileOk);
    QSignalSpy queried(g_pNoticeBoard, &NoticeBoard::sig_getCompareQueryDataOK);
    QSignalSpy errors(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);
    QSignalSpy steps(g_pNoticeBoard, &NoticeBoard::sig_sendCompareCalStepNum);
    Owner owner;
    {
        DialogAnswer answer(names);
        owner.opener->slot_openCompareFile();
        ASSERT_TRUE(answer.answered);
    }
    ASSERT_EQ(opened.count(), 1);
    const QString window = opened.at(0).at(0).toString();
    ASSERT_TRUE(spinUntil([&] { return queried.count() == 3 || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.at(0).at(3).toString());

    // The centre ticks every unit project, has the data read again, names the projects and gives
    // their areas, then starts each calculation.
    const KThreadDataHash *table = g_pMapCompareThreadData->value(window);
    ASSERT_TRUE(table);
    const QStringList jobIds = table->keys();
    ASSERT_EQ(jobIds.size(), 3);
    for (const QString &id : jobIds) {
        for (KKCEFileData *file : qAsConst(table->value(id)->fileDatas))
            for (KBidNodeData *node : qAsConst(file->bidNodes))
                node->checked = true;
        Q_EMIT g_pNoticeBoard->sig_nextGetCompareQueryData(window, id);
    }
    ASSERT_TRUE(spinUntil([&] { return queried.count() == 6 || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << "step " << errors.at(0).at(2).toInt() << " error " << errors.at(0).at(3).toInt();
    // Each project is named after its file, so that its figures can be told.
    for (const QString &id : jobIds) {
        const KThreadData *job = table->value(id);
        ASSERT_EQ(job->fileDatas.size(), 1);
        job->matchResult->name = QFileInfo(job->fileDatas.begin().value()->fileName).completeBaseName();
        job->matchResult->floorarea = kpricing::kFloorArea;
    }
    for (const QString &id : jobIds)
        Q_EMIT g_pNoticeBoard->sig_startGetCompareTemplate(window, id);
    auto calculated = [&] {
        QSet<QString> done;
        for (const QList<QVariant> &s : steps)
            if (s.at(2).toInt() == 3 && s.at(3).toInt() == 100)
                done << s.at(1).toString();
        return done.size();
    };
    ASSERT_TRUE(spinUntil([&] { return calculated() == 3 || !errors.isEmpty(); }));
    if (!errors.isEmpty())
        for (const QString &line : standin.logLines())
            std::cerr << line.toStdString() << "\n";
    ASSERT_TRUE(errors.isEmpty()) << "step " << errors.at(0).at(2).toInt() << " error " << errors.at(0).at(3).toInt();

    // The bar widget: one row per project with records, the top-level trades in model order.
    QStringList withRecords;
    for (const QString &id : jobIds)
        if (!table->value(id)->matchResult->results.isEmpty())
            withRecords << id;
    ASSERT_FALSE(withRecords.isEmpty());
    KMXCompareBarWidget bars(nullptr, window, true);
    bars.resize(990, 461);
    bars.show();
    bars.showTrade("分部分项");
    bars.resize(991, 461);
    KMXBarChart *chart = bars.chart();
    ASSERT_EQ(chart->builtRows(), withRecords.size());
    QStringList columns;
    for (int s = 0; s < chart->builtSeries(); ++s)
        columns << bars.tradeDataSource()->seriesName(s);
    ASSERT_FALSE(columns.isEmpty());
    QStringList inModelOrder;
    for (const QString &trade : model->getTradeList())
        if (columns.contains(trade))
            inModelOrder << trade;
    EXPECT_EQ(columns, inModelOrder);
    for (int r = 0; r < chart->builtRows(); ++r) {
        const KMatchResult *result = table->value(bars.tradeDataSource()->rows().at(r))->matchResult;
        EXPECT_EQ(chart->rowName(r)->text(), result->name);
        const ByHand *expected = byHand(result->name);
        ASSERT_TRUE(expected) << qPrintable(result->name);
        for (int s = 0; s < chart->builtSeries(); ++s)
            if (columns.at(s) == kTrade)
                EXPECT_EQ(kbyhand::digitsOf(chart->bar(r, s)->value()),
                          kbyhand::quotient(kbyhand::digitsOf(expected->cost), kbyhand::digitsOf(kpricing::kFloorArea), 0))
                    << qPrintable(result->name);
    }
    EXPECT_EQ(columns, QStringList{kTrade});

    // A bar click selects its trade in the detail.
    KMXCompareIndexDetail detail(nullptr, window);
    detail.resize(990, 461);
    detail.show();
    QObject::connect(&bars, &KMXCompareBarWidget::itemSelected, &detail, &KMXCompareIndexDetail::selectItem);
    const int column = columns.indexOf(kTrade);
    ASSERT_GE(column, 0) << qPrintable(columns.join(' '));
    auto *item = qobject_cast<IndexItem *>(chart->bar(0, column));
    ASSERT_TRUE(item);
    QTest::mouseClick(item->bar(), Qt::LeftButton);
    EXPECT_EQ(detail.stack()->currentIndex(), 0);
    EXPECT_EQ(detail.fbfxWindow()->titleBar()->titleLabel()->text(), kTrade + "分部指标对比");
    EXPECT_EQ(detail.fbfxWindow()->chart()->builtRows(), withRecords.size());
    EXPECT_TRUE(detail.fbfxWindow()->switcher()->isVisible());

    // The selector's first index draws each project's unit index of it.
    KMXCompareKVQWindow *quantities = detail.kvqWindow();
    ASSERT_FALSE(quantities->indexList()->nodes().isEmpty());
    const QString first = quantities->indexList()->nodes().first()->code();
    EXPECT_EQ(first, kQuantity);
    EXPECT_EQ(quantities->titleBar()->titleLabel()->text(), first + "单方含量对比");
    KMXChartHistogramLayout *histogram = quantities->histogramLayout();
    ASSERT_EQ(histogram->barCount(), withRecords.size());
    QStringList shown;
    for (int i = 0; i < histogram->barCount(); ++i) {
        const ByHand *expected = byHand(histogram->nameItem(i)->name());
        ASSERT_TRUE(expected) << qPrintable(histogram->nameItem(i)->name());
        EXPECT_EQ(histogram->numberItem(i)->number()->text(),
                  kbyhand::quotient(kbyhand::digitsOf(expected->quantity), kbyhand::digitsOf(kpricing::kFloorArea), 3))
            << expected->name;
        shown << histogram->numberItem(i)->number()->text();
    }
    // Written out: 160 / 1200 and 100 / 1200 at three places.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QStringList{"0.083", "0.133", "0.133"}));

    g_strAppPath = savedAppPath;
    g_mapProjCity.clear();
    g_pUserInfo->clear();
    KCompareModelManager::freeInstance();
}

} // namespace comparedetailcharts_endtoend_test

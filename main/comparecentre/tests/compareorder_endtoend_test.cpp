// The projects of a comparison in the order the user added them, on every page of the comparison
// centre and in its workbook, and the same on every run: pricing files chosen in the open dialog
// and with 增加工程, run through the centre to its results against the stand-in. The jobs of a
// comparison are fresh on every run (new uuids), so a list drawn from a hash of them would come
// in another order each time; with two, three and five projects, each order run twice, such a
// list matches the order added in all runs about once in tens of thousands.
#include "comparecentreapptestsupport.h"
#include "kmxcharttestsupport.h"

#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxbarchartitem.h"
#include "comparecentre/charts/kmxchartlegend.h"
#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/detail/kmxcompareindexdetail.h"
#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kdiffdialoganswer.h"
#include "kpricingcomparetab.h"
#include "kshellwindows.h"
#include "ktestsupport.h"
#include "kuserinput.h"
#include "shell/readconfigfile.h"
#include "widgets/kmxbrokennetwidget.h"

#include "compare/kcomparemodelmanager.h"
#include "compare/kexportcompareresult.h"
#include "service/kactionservice.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareorder_endtoend_test {

namespace {

using namespace centreapptest;
using ktest::answerFileDialog;

// A file of the comparison and the name the project goes by: a copy of the sample keeps the
// sample's project name unless the user types another in its row.
struct Project {
    const char *fixture;
    const char *name;
};

const Project kBuilding{"sample.KCE5", "示例工程"};
const Project kSingle{"sample-single.KCE5", "单体工程"};

struct Case {
    const char *what;
    QList<Project> opened; // chosen in the open dialog, in this order
    QList<Project> added;  // then one by one with 增加工程
};

// What one run of a comparison showed, each list in the order a person reads it.
struct Shown {
    QStringList firstPanel, calculation, templatesAsked, registered, histogram, tradeRows, tradeLegend, partRows,
        partLegend, quantityBars, workbookName;
    QList<QStringList> workbook; // per sheet: the header's project names, then the row titles
};

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The rows of a process panel from top to bottom, by the names they show.
QStringList rowsTopDown(KMXProcessPanel *panel)
{
    QList<KMXProcessItem *> rows = panel->findChildren<KMXProcessItem *>();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](KMXProcessItem *r) { return r->isHidden(); }), rows.end());
    std::sort(rows.begin(), rows.end(), [](KMXProcessItem *a, KMXProcessItem *b) { return a->y() < b->y(); });
    QStringList names;
    for (KMXProcessItem *r : qAsConst(rows))
        names << r->projectName();
    return names;
}

// The names of (place, name) pairs in the order of their places.
template <typename Place>
QStringList byPlace(QList<QPair<Place, QString>> placed)
{
    std::sort(placed.begin(), placed.end());
    QStringList names;
    for (const auto &p : qAsConst(placed))
        names << p.second;
    return names;
}

// A histogram's bars from left to right, by the names under them.
QStringList barsLeftToRight(KMXChartHistogramLayout *layout)
{
    QList<QPair<int, QString>> bars;
    for (int i = 0; i < layout->barCount(); ++i)
        bars << qMakePair(layout->nameItem(i)->firstLine()->x(), layout->nameItem(i)->name());
    return byPlace(bars);
}

// A bar chart's rows from top to bottom, by the project names on their left.
QStringList rowsTopDown(KMXBarChart *chart)
{
    QList<QPair<int, QString>> rows;
    for (int r = 0; r < chart->builtRows(); ++r) {
        const QList<QLabel *> labels = chart->rowName(r)->labels();
        rows << qMakePair(labels.isEmpty() ? -1 : labels.first()->y(), chart->rowName(r)->text());
    }
    return byPlace(rows);
}

// A legend's entries as read, line by line from the left.
QStringList entriesAsRead(KMXChartLegend *legend)
{
    QList<QPair<QPair<int, int>, QString>> entries;
    for (int i = 0; i < legend->entryCount(); ++i)
        entries << qMakePair(qMakePair(legend->label(i)->y(), legend->label(i)->x()), legend->label(i)->text());
    return byPlace(entries);
}

// Each sheet of the workbook as openpyxl reads it: the header's project names (row 2 from column
// C), then the titles of the rows below it (column B, down to the first empty one).
QList<QStringList> workbookAsRead(const QString &path)
{
    QFile book(path);
    if (!book.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> sheets;
    for (const QString &line : ktest::pythonOverFile(book.readAll(),
                                                     QStringLiteral("import sys, openpyxl\n"
                                                                    "for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                                                    "    head = [str(c.value) for c in ws[2][2:] if c.value is not None]\n"
                                                                    "    titles = []\n"
                                                                    "    for r in ws.iter_rows(min_row=3, min_col=2, max_col=2):\n"
                                                                    "        if r[0].value is None: break\n"
                                                                    "        titles.append(str(r[0].value))\n"
                                                                    "    print('|'.join(head + ['//'] + titles))\n")))
        sheets << line.split(QLatin1Char('|'));
    return sheets;
}

// One comparison of the case's files through the centre, from the open dialog to the workbook.
// With a pictures folder, the pages are pictured there as they are read.
void runOnce(const Case &c, KWebServiceStandin &standin, KOpenProjFile &opener, Shown &shown, const QString &pictures = QString())
{
    auto picture = [&](QWidget *tab, const char *name) {
        if (!pictures.isEmpty())
            tab->grab().save(pictures + QLatin1Char('/') + QLatin1String(name));
    };
    QTemporaryDir files;
    QList<Project> all = c.opened + c.added;
    QStringList fileNames;
    for (int i = 0; i < all.size(); ++i) {
        fileNames << QStringLiteral("p%1.KCE5").arg(i + 1);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/") + QLatin1String(all.at(i).fixture),
                                files.filePath(fileNames.last())));
    }
    kflows::setStoredFolder(0, files.path());

    // The main window's part: a tab for the comparison, then the first file handed to its centre.
    std::unique_ptr<KMXCompareTabWidget> tab;
    QObject page;
    kpricing::openComparisonsInTab(&page, tab);
    QSignalSpy templates(g_pNoticeBoard, &NoticeBoard::sig_startGetCompareTemplate);
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    QSignalSpy failures(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);
    const int registrations = standin.requests(QStringLiteral("api/ndb!insertCompareProjids.do")).size();

    answerFileDialog(fileNames.mid(0, c.opened.size()));
    opener.slot_openCompareFile();
    ASSERT_TRUE(tab);
    const QString win = tab->centerWidget()->compareWinId();
    KMXCompareCenterWidget *centre = tab->centerWidget();
    KMXFirstPanelWidget *first = centre->firstPanel();
    for (int i = c.opened.size(); i < all.size(); ++i) {
        answerFileDialog({fileNames.at(i)});
        centre->addProjectButton()->click();
        ASSERT_TRUE(waitFor([&] { return first->states().size() == i + 1; }));
    }
    ASSERT_TRUE(waitFor([&] {
        const auto s = first->states();
        return (s.size() == all.size() && std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; })) ||
               !failures.isEmpty();
    }, ktest::kEventWaitMs));
    ASSERT_TRUE(failures.isEmpty()) << "step " << failures.at(0).at(2).toInt() << ", error " << failures.at(0).at(3).toInt();
    ASSERT_TRUE(waitFor([&] { return tab->stepLabel()->text() == QStringLiteral("确认工程信息"); }));

    // The user names each copy of a file in its row, top to bottom.
    settle();
    QList<KMXProcessItem *> rows = first->panel()->findChildren<KMXProcessItem *>();
    std::sort(rows.begin(), rows.end(), [](KMXProcessItem *a, KMXProcessItem *b) { return a->y() < b->y(); });
    ASSERT_EQ(rows.size(), all.size());
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i)->projectName() != QString::fromUtf8(all.at(i).name))
            rows.at(i)->nameField()->editor()->setText(QString::fromUtf8(all.at(i).name));
    settle();
    shown.firstPanel = rowsTopDown(first->panel());
    picture(tab.get(), "01-the-projects-as-added.png");

    KMXProtyLineFrame *selector = centre->categorySelector();
    QTest::mouseClick(selector->m_textLabel, Qt::LeftButton);
    // Any category will do: the first of the list (which ones it lists depends on the account and
    // on what earlier tests of the process loaded).
    QLabel *category = nullptr;
    for (QLabel *label : selector->m_dropDown->findChildren<QLabel *>())
        if (!category && g_mapProjCategoryLevel2.key(label->text()).size() == 6)
            category = label;
    ASSERT_TRUE(category);
    QTest::mouseClick(category, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return centre->startButton()->isEnabled(); }));
    centre->startButton()->click();
    settle();
    shown.calculation = rowsTopDown(centre->calculateFrame()->panel());
    picture(tab.get(), "02-calculated-in-that-order.png");
    const KThreadDataHash *jobs = g_pMapCompareThreadData->value(win);
    ASSERT_TRUE(jobs);
    auto nameOfJob = [&](const QString &id) {
        const KThreadData *job = jobs->value(id);
        return job && job->matchResult ? job->matchResult->name : QStringLiteral("?") + id;
    };
    for (const QList<QVariant> &t : qAsConst(templates))
        shown.templatesAsked << nameOfJob(t.at(1).toString());

    ASSERT_TRUE(waitFor([&] { return results.count() == 1 || !failures.isEmpty(); }, ktest::kEventWaitMs));
    ASSERT_TRUE(failures.isEmpty()) << "step " << failures.at(0).at(2).toInt() << ", error " << failures.at(0).at(3).toInt();
    const QList<KWsRecordedRequest> posts = standin.requests(QStringLiteral("api/ndb!insertCompareProjids.do"));
    ASSERT_EQ(posts.size(), registrations + 1);
    for (const QString &id : posts.last().body.formValue("projids").split(QLatin1Char('_')))
        shown.registered << nameOfJob(id);

    // 工程总单方对比, then 查看详细对比 and its cost professions, then the parts of 建筑工程 by its bar.
    KMXCompareResultWidget *result = tab->resultWidget();
    settle();
    shown.histogram = barsLeftToRight(result->histogramView()->histogramLayout());
    picture(tab.get(), "03-cost-per-m2.png");
    QTest::mouseClick(result->bottomButton(), Qt::LeftButton);
    settle();
    shown.tradeRows = rowsTopDown(result->barWidget()->chart());
    shown.tradeLegend = entriesAsRead(result->barWidget()->legend());
    picture(tab.get(), "04-cost-professions.png");
    auto *trade = qobject_cast<IndexItem *>(result->barWidget()->chart()->bar(0, 0));
    ASSERT_TRUE(trade);
    ASSERT_EQ(trade->name(), QStringLiteral("建筑工程"));
    QTest::mouseClick(trade->bar(), Qt::LeftButton);
    ASSERT_EQ(result->currentPage(), 2);
    settle();
    KMXCompareIndexDetail *detail = result->indexDetail();
    shown.partRows = rowsTopDown(detail->fbfxWindow()->chart());
    shown.partLegend = entriesAsRead(detail->fbfxWindow()->legend());
    picture(tab.get(), "05-the-parts-of-the-trade.png");
    // 量指标: the first quantity index of the trade, per project.
    detail->fbfxWindow()->switcher()->track()->click();
    settle();
    EXPECT_EQ(detail->stack()->currentIndex(), 1);
    shown.quantityBars = barsLeftToRight(detail->kvqWindow()->histogramLayout());
    picture(tab.get(), "06-quantities.png");

    // 导出对比结果: the workbook, read by openpyxl.
    QTemporaryDir out;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &name, const QString &) {
        shown.workbookName << name;
        return out.filePath(QStringLiteral("comparison.xlsx"));
    });
    kshell::setModalAnswerer([](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            box->m_firstBtn->click();
        return 0;
    });
    QTest::mouseClick(result->bottomButton(), Qt::LeftButton);
    KExportCompareResult::setSaveFileHook({});
    kshell::setModalAnswerer({});
    shown.workbook = workbookAsRead(out.filePath(QStringLiteral("comparison.xlsx")));

    ASSERT_TRUE(kpricing::closeComparisonTab(tab, win, opener, &waitFor));
    EXPECT_FALSE(g_pMapCompareThreadData->contains(win));
}

std::string joined(const QStringList &list) { return list.join(QLatin1Char(',')).toStdString(); }

const Case kCases[] = {
    {"the sample, then the single unit", {kBuilding, kSingle}, {}},
    {"the single unit, then the sample", {kSingle, kBuilding}, {}},
    {"two chosen, a third added", {kSingle, kBuilding}, {{"sample.KCE5", "三号工程"}}},
    {"three chosen, two added",
     {{"sample.KCE5", "五号楼"}, kSingle, {"sample.KCE5", "一号楼"}},
     {{"sample-single.KCE5", "四号楼"}, {"sample.KCE5", "二号楼"}}},
};

// What one run must show: every list of projects in the order added; the legends and the
// workbook's titles in the comparison model's order, whatever the projects' order.
void expectTheOrderAdded(const Case &c, const Shown &shown)
{
    QStringList added;
    for (const Project &p : c.opened + c.added)
        added << QString::fromUtf8(p.name);
    // The trades of 分部分项 and the parts of 建筑工程 in the comparison model's order
    // (ndb-comparemodel.json: 建筑工程 ord 1; 土石方工程 2, 其他工程 4, 措施项目 5); the price
    // sheet's titles likewise, 工程总造价, a title of no model order, first.
    const QStringList tradeLegend{QStringLiteral("建筑工程")};
    const QStringList partLegend{QStringLiteral("土石方工程"), QStringLiteral("其他工程"), QStringLiteral("措施项目")};
    const QStringList priceTitles{QStringLiteral("工程总造价"), QStringLiteral("建筑工程"), QStringLiteral("土石方工程"),
                                  QStringLiteral("其他工程"), QStringLiteral("措施项目")};
    // The quantity sheet: 土方工程量 (ord 7, modeltype 2) under its trade 建筑工程, with its unit.
    const QStringList quantityTitles{QStringLiteral("建筑工程"), QStringLiteral("土方工程量(m3/m2)")};
    EXPECT_EQ(joined(shown.firstPanel), joined(added));
    EXPECT_EQ(joined(shown.calculation), joined(added));
    EXPECT_EQ(joined(shown.templatesAsked), joined(added));
    EXPECT_EQ(joined(shown.registered), joined(added));
    EXPECT_EQ(joined(shown.histogram), joined(added));
    EXPECT_EQ(joined(shown.tradeRows), joined(added));
    EXPECT_EQ(joined(shown.tradeLegend), joined(tradeLegend));
    EXPECT_EQ(joined(shown.partRows), joined(added));
    EXPECT_EQ(joined(shown.partLegend), joined(partLegend));
    EXPECT_EQ(joined(shown.quantityBars), joined(added));
    // The suggested file is named after the last project added.
    EXPECT_EQ(joined(shown.workbookName), joined({added.last() + QStringLiteral("对比结果")}));
    ASSERT_EQ(shown.workbook.size(), 2);
    for (const QStringList &sheet : qAsConst(shown.workbook))
        EXPECT_EQ(joined(sheet.mid(0, sheet.indexOf(QStringLiteral("//")))), joined(added));
    EXPECT_EQ(joined(shown.workbook.at(0).mid(shown.workbook.at(0).indexOf(QStringLiteral("//")) + 1)), joined(priceTitles));
    EXPECT_EQ(joined(shown.workbook.at(1).mid(shown.workbook.at(1).indexOf(QStringLiteral("//")) + 1)), joined(quantityTitles));
}

// The program's start against the stand-in: the demo account logged in, the comparison model
// and the categories loaded, the job owner made.
void startSession(KWebServiceStandin &standin, std::unique_ptr<KOpenProjFile> &opener)
{
    startApplication();
    ASSERT_NO_FATAL_FAILURE(startStandin(standin, StandinConfig::PagesAndClient));
    // A network check an earlier test of the process left running looks at that test's stand-in,
    // long gone: the jobs' checks start anew against this one.
    kglobal::stopNetCheck();
    ASSERT_TRUE(kglobal::checkNetNow());
    ASSERT_NO_FATAL_FAILURE(logInTheDemoAccount(standin));
    KActionService *service = KActionService::getInstance();
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    service->addCompareModelObserver(model);
    service->loadCompareModel();
    if (!g_mapProjCategoryLevel2.contains(QStringLiteral("101001")))
        service->loadCategory();
    ASSERT_TRUE(waitFor([&] { return g_mapProjCategoryLevel2.contains(QStringLiteral("101001")) && !model->getTradeList().isEmpty(); }));
    service->removeCompareModelObserver(model);
    // The sample files' province code, as the city list would give it.
    g_mapProjCity.insert(QStringLiteral("sd"), QStringLiteral("山东"));

    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    opener = std::make_unique<KOpenProjFile>();
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    kdiff::setAnswerHook([](QDialog *) { return 1; });
}

void endSession()
{
    kglobal::stopNetCheck();
    kdiff::setAnswerHook({});
    g_mapProjCity.clear();
    g_pUserInfo->clear();
    g_lstDelThreadID.clear();
    KCompareModelManager::freeInstance();
}

} // namespace

TEST(ComparedProjectsInTheOrderAddedEndToEnd, RowsBarsLegendsAndWorkbookOnTwoRunsOfEachOrder)
{
    KWebServiceStandin standin;
    std::unique_ptr<KOpenProjFile> opener;
    ASSERT_NO_FATAL_FAILURE(startSession(standin, opener));
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        Shown runs[2];
        for (Shown &shown : runs) {
            ASSERT_NO_FATAL_FAILURE(runOnce(c, standin, *opener, shown));
            expectTheOrderAdded(c, shown);
        }
        // Both runs read alike.
        for (int sheet = 0; sheet < 2; ++sheet)
            EXPECT_EQ(joined(runs[0].workbook.value(sheet)), joined(runs[1].workbook.value(sheet)));
    }
    opener.reset();
    endSession();
}

// The five projects on a display, each page pictured.
TEST(ComparedProjectsInTheOrderAddedScreens, FiveProjectsThreeChosenTwoAdded)
{
    const QString pictures = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (pictures.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(pictures).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(pictures));
    KWebServiceStandin standin;
    std::unique_ptr<KOpenProjFile> opener;
    ASSERT_NO_FATAL_FAILURE(startSession(standin, opener));
    Shown shown;
    ASSERT_NO_FATAL_FAILURE(runOnce(kCases[3], standin, *opener, shown, pictures));
    expectTheOrderAdded(kCases[3], shown);
    opener.reset();
    endSession();
}

} // namespace compareorder_endtoend_test

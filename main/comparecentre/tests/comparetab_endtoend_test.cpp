// One comparison inside the real main window: logged in to the stand-in with the demo account, the
// job owner's comparison request becomes the window's current tab, three generated files go
// through the centre to the registration, the results show as histogram and trade chart, the
// export writes a workbook that a spreadsheet reader opens, and the confirmed end takes the tab.
#include "comparecentreapptestsupport.h"
#include "kmxcharttestsupport.h"

#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "comparecentre/kmxtabbar.h"
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kbyhand.h"
#include "kpricingfixtures.h"
#include "kdiffdialoganswer.h"
#include "kmxcenterbasewidget.h"
#include "kmxmain.h"
#include "kmxtitleframe.h"
#include "kshellwindows.h"
#include "kuserinput.h"
#include "widgets/kmxbrokennetwidget.h"
#include "kxlsxread.h"
#include "shell/readconfigfile.h"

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
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparetab_endtoend_test {

namespace {

using namespace centreapptest;

class LoginObserver : public ILoginActionObserver {
public:
    void onLoginStatus(int nStatus, int nError) override { answers << qMakePair(nStatus, nError); }
    QList<QPair<int, int>> answers;
};

using ktest::answerFileDialog;

} // namespace

TEST(CompareTabEndToEnd, AComparisonRunsAsATabOfTheMainWindowToItsWorkbookAndEnds)
{
    startApplication();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startStandin(standin, StandinConfig::Everything));
    ASSERT_TRUE(kglobal::checkNetNow());

    // The demo account logs in; the comparison model and the categories arrive.
    LoginObserver login;
    KActionService *service = KActionService::getInstance();
    service->addLoginObserver(&login);
    service->login(standin.demoAccount().user, standin.demoAccount().password);
    ASSERT_TRUE(waitFor([&] { return !login.answers.isEmpty(); }, ktest::kEventWaitMs));
    service->removeLoginObserver(&login);
    ASSERT_EQ(login.answers.first().first, 1);
    ASSERT_TRUE(isLoginSuccess());
    service->addCompareModelObserver(KCompareModelManager::getInstance());
    service->loadCompareModel();
    if (!g_mapProjCategoryLevel2.contains(QStringLiteral("101001")))
        service->loadCategory();
    ASSERT_TRUE(waitFor([] {
        return g_mapProjCategoryLevel2.contains(QStringLiteral("101001"))
               && !KCompareModelManager::getInstance()->getTradeList().isEmpty();
    }));

    // The sample file's province code, as the city list would give it.
    g_mapProjCity.insert(QStringLiteral("sd"), QStringLiteral("山东"));
    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    auto *opener = new KOpenProjFile;
    KOpenProjFile::setInstance(opener);
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    QTemporaryDir files;
    const QStringList names{QStringLiteral("a.KCE5"), QStringLiteral("b.KCE5"), QStringLiteral("c.KCE5")};
    for (const QString &n : names)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), files.filePath(n)));
    kflows::setStoredFolder(0, files.path());

    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    auto window = std::make_unique<KMXMain>();
    window->show();
    KMXCenterBaseWidget *centreBase = window->centerBaseWidget();
    KMXTabBar *tabs = window->titleFrame()->tabBar();
    ASSERT_TRUE(centreBase);
    QSignalSpy results(g_pNoticeBoard, &NoticeBoard::sig_startResultWidget);
    QSignalSpy failures(g_pNoticeBoard, &NoticeBoard::sig_popOpenCompareFileError);
    QSignalSpy quits(g_pNoticeBoard, &NoticeBoard::sig_quitCompareThread);
    QSignalSpy pageEnds(g_pNoticeBoard, &NoticeBoard::sig_endCopmpareWidget);

    // The comparison request: the account check, then the job owner's file dialog.
    answerFileDialog(names);
    Q_EMIT g_pNoticeBoard->sig_openCompare(3);
    ASSERT_TRUE(waitFor([&] { return centreBase->compareTabCount() == 1; }, ktest::kEventWaitMs));
    ASSERT_EQ(tabs->count(), 1);
    const QString win = tabs->tabUuid(0);
    QPointer<KMXCompareTabWidget> tab = centreBase->compareTab(win);
    ASSERT_TRUE(tab);
    EXPECT_EQ(centreBase->stack()->currentWidget(), tab.data());
    EXPECT_EQ(tab->stepLabel()->text(), QStringLiteral("解析文件..."));
    KMXCompareCenterWidget *centre = tab->centerWidget();
    KMXFirstPanelWidget *first = centre->firstPanel();
    ASSERT_EQ(first->states().size(), 3);

    // The files open on the jobs' threads; the user names two projects anew, picks the category and starts.
    auto allOpened = [&] {
        const auto s = first->states();
        return std::all_of(s.cbegin(), s.cend(), [](int v) { return v == KMXFirstPanelWidget::Opened; });
    };
    ASSERT_TRUE(waitFor([&] { return allOpened() || !failures.isEmpty(); }));
    ASSERT_TRUE(failures.isEmpty()) << failures.at(0).at(3).toInt();
    ASSERT_TRUE(waitFor([&] { return tab->stepLabel()->text() == QStringLiteral("确认工程信息"); }));
    const QStringList ids = first->states().keys();
    first->panel()->item(ids.at(1))->nameField()->editor()->setText(QStringLiteral("二号工程"));
    first->panel()->item(ids.at(2))->nameField()->editor()->setText(QStringLiteral("三号工程"));
    KMXProtyLineFrame *selector = centre->categorySelector();
    QTest::mouseClick(selector->m_textLabel, Qt::LeftButton);
    QLabel *office = nullptr;
    for (QLabel *label : selector->m_dropDown->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("办公楼"))
            office = label;
    ASSERT_TRUE(office);
    QTest::mouseClick(office, Qt::LeftButton);
    ASSERT_TRUE(centre->startButton()->isEnabled());
    // What the program says while it calculates: no image asked for without a name, no style
    // the style-sheet reader refuses.
    QStringList complaints;
    bool came = false;
    {
        const charttest::StyleComplaints style;
        centre->startButton()->click();
        EXPECT_EQ(tab->stepLabel()->text(), QStringLiteral("正在计算..."));

        // Calculated and registered: the tab shows the results.
        came = waitFor([&] { return results.count() == 1 || !failures.isEmpty(); }, ktest::kEventWaitMs);
        complaints = style.texts();
    }
    ASSERT_TRUE(came);
    ASSERT_TRUE(failures.isEmpty());
    EXPECT_EQ(complaints, QStringList());
    const QList<KWsRecordedRequest> posts = standin.requests(QStringLiteral("api/ndb!insertCompareProjids.do"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.front().body.formValue("compareid"), win);
    EXPECT_EQ(posts.front().body.formValue("projids"), ids.join(QLatin1Char('_')));
    KMXCompareResultWidget *result = tab->resultWidget();
    EXPECT_EQ(tab->stack()->currentWidget(), result);
    EXPECT_TRUE(tab->stepLabel()->isHidden());

    // One bar per project with its total cost per square metre: each is sample.KCE5, whose
    // 1,500,000 (850,000 + 550,000 of bills, 2 x 50,000 of measures) over its building's 1200 m2
    // is 1250.000.
    const QString perArea = kbyhand::quotient(kbyhand::digitsOf(kpricing::kProjectAmount), kbyhand::digitsOf(kpricing::kBuildArea), 3);
    EXPECT_EQ(perArea, QStringLiteral("1250.000"));
    const KThreadDataHash *records = g_pMapCompareThreadData->value(win);
    ASSERT_TRUE(records);
    std::map<QString, QString> expected;
    for (const QString &id : ids) {
        const KMatchResult *match = records->value(id)->matchResult;
        ASSERT_FALSE(match->results.isEmpty()) << id.toStdString();
        expected[match->name] = perArea;
    }
    ASSERT_EQ(expected.size(), 3u);
    KMXChartHistogramLayout *bars = result->histogramView()->histogramLayout();
    std::map<QString, QString> shown;
    for (int i = 0; i < bars->barCount(); ++i)
        shown[bars->nameItem(i)->name()] = bars->numberItem(i)->number()->text();
    EXPECT_EQ(shown, expected);

    // "查看详细对比": the trade bar chart.
    ASSERT_EQ(result->bottomButton()->text(), QStringLiteral("查看详细对比"));
    QTest::mouseClick(result->bottomButton(), Qt::LeftButton);
    EXPECT_EQ(result->currentPage(), 1);
    EXPECT_TRUE(result->barWidget()->isVisible());
    EXPECT_EQ(tab->endButton()->text(), QStringLiteral("返回上一级"));

    // "导出对比结果": the workbook, read back by a spreadsheet reader.
    QTemporaryDir out;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        return out.filePath(QStringLiteral("comparison.xlsx"));
    });
    // The box that says where the workbook went.
    QStringList saidWhere;
    kshell::setModalAnswerer([&](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            saidWhere << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().value(0) + QLatin1Char('|')
                             + box->m_secondLabel->toolTip();
            box->m_firstBtn->click();
        }
        return 0;
    });
    QTest::mouseClick(result->bottomButton(), Qt::LeftButton);
    KExportCompareResult::setSaveFileHook({});
    kshell::setModalAnswerer({});
    EXPECT_EQ(saidWhere, QStringList{QStringLiteral("对比结果已导出|comparison.xlsx|")
                                     + QDir::toNativeSeparators(out.filePath(QStringLiteral("comparison.xlsx")))});
    const QJsonObject book = kxr::read(out.filePath(QStringLiteral("comparison.xlsx")));
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject cells = sheets.at(0).toObject().value("cells").toObject();
    QStringList columns;
    for (const char *c : {"C2", "D2", "E2"})
        columns << cells.value(QLatin1String(c)).toObject().value("v").toString();
    QStringList projectNames;
    for (const auto &e : expected)
        projectNames << e.first;
    std::sort(columns.begin(), columns.end());
    std::sort(projectNames.begin(), projectNames.end());
    EXPECT_EQ(columns, projectNames);

    // Back to the histogram, then "结束对比", confirmed: the comparison ends and its tab goes.
    tab->endButton()->click();
    EXPECT_EQ(result->currentPage(), 0);
    ASSERT_EQ(tab->endButton()->text(), QStringLiteral("结束对比"));
    QStringList asked;
    kdiff::setAnswerHook([&](QDialog *d) {
        auto *dialog = qobject_cast<KMXHXDBConfirmDlg *>(d);
        if (!dialog)
            return 0;
        asked << dialog->askTitle()->text();
        dialog->okButton()->click();
        return 1;
    });
    tab->endButton()->click();
    kdiff::setAnswerHook({});
    EXPECT_EQ(asked, QStringList{QStringLiteral("确认要结束对比？")});
    ASSERT_EQ(quits.count(), 1);
    EXPECT_EQ(quits.at(0).at(0).toString(), win);
    ASSERT_EQ(pageEnds.count(), 1);
    EXPECT_EQ(pageEnds.at(0).at(0).toString(), win);
    EXPECT_EQ(centreBase->compareTabCount(), 0);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(centreBase->stack()->currentWidget(), centreBase->homePage());
    ASSERT_TRUE(waitFor([&] { return tab.isNull(); }, ktest::kEventWaitMs));

    // The jobs stop and go with their records.
    const QHash<QString, QThread *> threads = g_mapCompareThread.value(win);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(threads.cbegin(), threads.cend(), [](QThread *t) { return !t || t->isFinished(); });
    }));
    opener->deleteFinishedComparisons();
    EXPECT_FALSE(g_pMapCompareThreadData->contains(win));
    window.reset();
    KOpenProjFile::setInstance(nullptr);
    delete opener;
    g_lstDelThreadID.clear();
    g_mapProjCity.clear();
    g_pUserInfo->clear();
}

} // namespace comparetab_endtoend_test

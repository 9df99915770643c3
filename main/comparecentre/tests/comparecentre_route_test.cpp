// The way into the comparison centre from the running program: a project's result page, served
// by the stand-in in the program's web frame, offers "横向对比"; its command opens the account
// check and the comparison files' dialog, and the centre comes up as a tab of the main window.
#include "comparecentreapptestsupport.h"
#include "kmxcharttestsupport.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcomparetabwidget.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "flows/kopenprojfile.h"
#include "kmxcenterbasewidget.h"
#include "kmxmain.h"
#include "kmxtitleframe.h"
#include "comparecentre/kmxtabbar.h"
#include "kuserinput.h"
#include "shell/readconfigfile.h"
#include "web/webframe.h"
#include "web/webview.h"
#include "service/kactionservice.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparecentre_route_test {

namespace {

using namespace centreapptest;

// The upload a finished pricing job makes, so that the result page shows the project.
bool uploadProject(const KWebServiceStandin &standin, const QString &id)
{
    const QJsonObject table{{"tbname", "tb_mcisingleproj"},
                            {"data", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"projname", QStringLiteral("一号住宅楼")}}}}};
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(standin.productUrl() + QStringLiteral("api/ndb!insertSingleProj.do")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network.post(request, "UpdateContent=" + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(table).toJson(QJsonDocument::Compact))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return reply->error() == QNetworkReply::NoError && !standin.rows(id).isEmpty();
}

// Chooses the named files in the next open dialog once it is up, its caption kept.
void answerFileDialog(const QStringList &names, QStringList *captions)
{
    ktest::answerFileDialog(names, [captions](QFileDialog *dialog) { *captions << dialog->windowTitle(); });
}

} // namespace

TEST(CompareCentreFromTheRunningProgram, TheResultPagesComparisonCommandOpensTheCentreInTheMainWindow)
{
    startApplication();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startStandin(standin, StandinConfig::PagesAndClient));
    ASSERT_TRUE(kglobal::checkNetNow());
    ASSERT_NO_FATAL_FAILURE(logInTheDemoAccount(standin));

    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    auto *opener = new KOpenProjFile;
    KOpenProjFile::setInstance(opener);
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    QTemporaryDir files;
    const QStringList names{QStringLiteral("a.KCE5"), QStringLiteral("b.KCE5")};
    for (const QString &n : names)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_PRICING_FIXTURES "/sample.KCE5"), files.filePath(n)));
    kflows::setStoredFolder(0, files.path());

    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    auto window = std::make_unique<KMXMain>();
    window->show();
    KMXCenterBaseWidget *centreBase = window->centerBaseWidget();
    ASSERT_TRUE(centreBase);
    QSignalSpy checks(g_pNoticeBoard, &NoticeBoard::sig_openCompare);
    QSignalSpy commands(g_pNoticeBoard, &NoticeBoard::sig_compareResultHttp);

    // The result page of a calculated project, as the pricing flow's page shows it.
    const QString project = QStringLiteral("p-compare-1");
    ASSERT_TRUE(uploadProject(standin, project));
    WebFrame page(QString(), nullptr);
    QSignalSpy loaded(&page, &WebFrame::sig_loadwebfinished);
    page.loadUrl(standin.productUrl() + QStringLiteral("mci/mci-examine!examine.do?mcisingleprojid=") + project);
    page.show();
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }, ktest::kEventWaitMs));
    QWebFrame *frame = page.view()->page()->mainFrame();
    const QString buttons = frame->evaluateJavaScript(QStringLiteral(
        "Array.prototype.map.call(document.querySelectorAll('.kws-commands button'), function (b) { return b.textContent; }).join('|')")).toString();
    ASSERT_TRUE(buttons.split(QLatin1Char('|')).contains(QStringLiteral("横向对比"))) << buttons.toStdString();

    QStringList captions;
    answerFileDialog(names, &captions);
    frame->evaluateJavaScript(QStringLiteral(
        "Array.prototype.filter.call(document.querySelectorAll('.kws-commands button'), function (b) { return b.textContent == '横向对比'; })[0].click()"));
    ASSERT_TRUE(waitFor([&] { return !commands.isEmpty(); }, ktest::kEventWaitMs))
        << frame->evaluateJavaScript(QStringLiteral("document.getElementById('kws-command').textContent")).toString().toStdString();
    EXPECT_EQ(commands.at(0).at(0).toString(), project);
    ASSERT_TRUE(waitFor([&] { return centreBase->compareTabCount() == 1; }, ktest::kEventWaitMs)) << checks.count() << " " << captions.join(',').toStdString();
    EXPECT_EQ(checks.count(), 1);
    ASSERT_EQ(checks.at(0).at(0).toInt(), 3);
    EXPECT_EQ(captions, QStringList{QStringLiteral("请选择相同分类的多个清单单项工程文件进行对比")});
    KMXTabBar *tabs = window->titleFrame()->tabBar();
    ASSERT_EQ(tabs->count(), 1);
    const QString win = tabs->tabUuid(0);
    QPointer<KMXCompareTabWidget> tab = centreBase->compareTab(win);
    ASSERT_TRUE(tab);
    EXPECT_EQ(centreBase->stack()->currentWidget(), tab.data());
    EXPECT_TRUE(tab->isVisible());
    EXPECT_EQ(tab->centerWidget()->firstPanel()->states().size(), 2);

    // The comparison's jobs end with the test.
    Q_EMIT g_pNoticeBoard->sig_quitCompareThread(win);
    const QHash<QString, QThread *> threads = g_mapCompareThread.value(win);
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(threads.cbegin(), threads.cend(), [](QThread *t) { return !t || t->isFinished(); });
    }));
    window.reset();
    opener->deleteFinishedComparisons();
    KOpenProjFile::setInstance(nullptr);
    delete opener;
    g_pUserInfo->clear();
}

} // namespace comparecentre_route_test

// The pricing flow as a user runs it: sample.KCE5 opened by the job opener, the real pricing job
// on its own thread, the window's tree, confirmation and result pages, the stand-in service.
#include "flows/kopenprojfile.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kpricingfixtures.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "kwebservicestandin.h"
#include "pages/kflowwindows.h"
#include "service/kactionservice.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QLabel>
#include "kmxclicklabel.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalpricinguser_test {

namespace {

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs) { return ktest::waitFor(done, ms); }

} // namespace

TEST(FlowsPricingWindowUser, SampleFromTheTreeToTheSavedResult)
{
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    // The program as the start-up leaves it (the calculation reports its version), the account's
    // category and tokens.
    const kvalweb::JobGlobals globals(standin, QStringLiteral("01"), QStringLiteral("民用建筑"), QStringLiteral("0101"),
                                      QStringLiteral("住宅"));
    // Logged in as demo: a project's pages and its save answer its account's credential alone.
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    g_pUserInfo->m_strAccessToken = kservicepages::accessToken(standin);
    g_pUserInfo->m_strRefreshToken = QStringLiteral("refresh-token-7");
    g_pUserInfo->m_bLoginSuccess = true;
    const QByteArray access = g_pUserInfo->m_strAccessToken.toLatin1();
    ASSERT_FALSE(access.isEmpty());

    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));

    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    KOpenProjFile opener;
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    QList<int> errors;
    // The centre outlives the test: the listener, made after what it fills, goes before it
    // however the test ends.
    QObject errorsListener;
    auto errorConnection = QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_popOpenKCE5FileError, &errorsListener,
                                            [&](const QString &, const QString &, int code) { errors << code; });
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection openConnection = kvalweb::openSample(opener, window);
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();

    // The tree: the user clears the ticks, then ticks both units.
    ASSERT_TRUE(waitFor([&] { return window->currentPage() == window->treePage() || !errors.isEmpty(); })) << errors.size();
    ASSERT_TRUE(errors.isEmpty()) << errors.value(0);
    ASSERT_NO_FATAL_FAILURE(kvalweb::tickBothUnits(window.get()));

    // The confirmation: name from the file, the user's category, the area typed.
    ASSERT_TRUE(waitFor([&] { return window->currentPage() == window->confirmPage() || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << errors.value(0);
    KMXValuaConfirmFrame *confirm = window->confirmPage();
    EXPECT_EQ(confirm->nameField()->valueText(), QString::fromUtf8(kpricing::kProjectName));
    EXPECT_EQ(confirm->categoryField()->selectedText(), QStringLiteral("民用建筑-住宅"));
    EXPECT_EQ(confirm->computedAreaText(), QStringLiteral("1200.00m2"));
    kvalweb::confirmWithArea(window.get(), QStringLiteral("1200"));
    const KThreadData *data = g_pMapThreadData->value(uuid);
    ASSERT_TRUE(data);
    EXPECT_DOUBLE_EQ(data->matchResult->floorarea, 1200.0);
    EXPECT_EQ(data->matchResult->categorycode2, QStringLiteral("0101"));

    // The calculation, upload and examination run; the result page shows.
    QSignalSpy updates(g_pNoticeBoard, qOverload<const QString &>(&NoticeBoard::sig_updateWebView));
    ASSERT_TRUE(waitFor([&] { return window->resultsShown() || !errors.isEmpty(); }, ktest::kEventWaitMs))
        << "requests " << [&] {
               QStringList paths;
               for (const KWsRecordedRequest &r : standin.requests())
                   paths << QString::fromUtf8(r.rawPath) + QLatin1Char(' ') + QString::number(r.status);
               return paths.join(QLatin1Char(',')).toStdString();
           }() << " version '" << data->matchResult->clientversion.toStdString() << "' updates " << updates.count();
    ASSERT_TRUE(errors.isEmpty()) << errors.value(0);
    EXPECT_EQ(window->currentPage(), window->resultPage());
    int indexResults = 0;
    for (const KMatchResultChildRecord *r : data->matchResult->results)
        indexResults += r->modeltype != 6 ? 1 : 0;
    EXPECT_GT(indexResults, 0);
    EXPECT_EQ(window->resultPage()->m_resultNumLabel->text(), QString::number(indexResults));

    // The index-results card: its page from the stand-in, for this project.
    QTest::mouseClick(window->resultPage()->m_resultPromptLabel, Qt::LeftButton);
    EXPECT_EQ(window->currentPage(), window->secondWebFrame());
    ASSERT_TRUE(waitFor([&] { return !standin.requests(QStringLiteral("mci/mci-examine!examine.do")).isEmpty(); }));
    const KWsRecordedRequest examine = standin.requests(QStringLiteral("mci/mci-examine!examine.do")).last();
    EXPECT_EQ(examine.queryValue(QStringLiteral("mcisingleprojid")), uuid);
    EXPECT_EQ(examine.queryValue(QStringLiteral("refcodecategory")), QStringLiteral("01"));
    ASSERT_TRUE(waitFor([&] {
        return window->secondWebFrame()->page()->mainFrame()->toHtml().contains(QString::fromUtf8(kpricing::kProjectName));
    }));

    // Saving: the save page's own button, through the script bridge.
    QTest::mouseClick(window->resultTitle()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(window->saveDialog());
    WebFrame *savePage = window->saveDialog()->m_webFrame;
    // Its close cross is drawn, and the page scrolls to its buttons.
    auto *closer = window->saveDialog()->findChild<QWidget *>(QStringLiteral("saveDialogClose"));
    ASSERT_TRUE(closer);
    EXPECT_TRUE(closer->isVisible());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/images/Resources/editDlg-close.png")).isNull());
    EXPECT_NE(savePage->page()->mainFrame()->scrollBarPolicy(Qt::Vertical), Qt::ScrollBarAlwaysOff);
    ASSERT_TRUE(waitFor([&] { return savePage->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1")); }));
    QStringList boxes;
    kvaltest::setModalHook([&](QWidget *w) {
        auto *box = qobject_cast<KMXBrokenNetWidget *>(w);
        boxes << box->m_popTitleLabel->text();
        box->m_firstBtn->click();
        return 0;
    });
    savePage->runScript(QStringLiteral("var b = document.getElementsByTagName('button');"
                                       "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '保存') b[i].click();"));
    ASSERT_TRUE(waitFor([&] { return window->isSaved(); }, ktest::kEventWaitMs));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("保存成功")});

    // Saved: the window closes without a prompt and the job ends.
    boxes.clear();
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    kvaltest::setModalHook(nullptr);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(window->isVisible());
    ASSERT_NO_FATAL_FAILURE(kvalweb::endTheJob(opener, uuid));

    // No request of the run carried a token in its address.
    for (const KWsRecordedRequest &r : standin.requests()) {
        EXPECT_FALSE(r.query.contains(access)) << r.rawPath.toStdString();
        EXPECT_FALSE(r.query.contains("refresh-token-7")) << r.rawPath.toStdString();
        EXPECT_FALSE(r.query.contains("access_token")) << r.rawPath.toStdString();
    }

    QObject::disconnect(errorConnection);
    QObject::disconnect(openConnection);
    window.reset();
}

} // namespace kvalpricinguser_test

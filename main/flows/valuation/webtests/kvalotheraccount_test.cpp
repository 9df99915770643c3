// A pricing project's pages opened under another account's login: demo runs sample.KCE5 to its
// results in the real window against the stand-in, then the firm's account is the one logged in
// and the same window opens the project's pages as a user does: the index results, the problem
// items, the unit-price check with its report download, and the save page with its 保存. Each
// says in Chinese that the service has no indices of this project, word for word as for a project
// it never received, and shows nothing of demo's; nothing is saved. Once the firm's login has
// expired, the download leads to the login and writes nothing. `ctest -R
// EachAccountItsOwnPagesScreens` also leaves a picture of each in
// build/screens/EachAccountItsOwnPagesScreens.
#include "flows/kopenprojfile.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "kpricingfixtures.h"
#include "kservicepagestestsupport.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "kwebservicestandin.h"
#include "web/kmxsavecomfirmdlg.h"
#include "web/webframe.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalotheraccount_test {

using namespace kservicepages;

namespace {

const char kNoIndices[] = "还没有收到这个工程的指标数据。请在客户端重新计算，上传完成后再打开本页。";

// The facts of demo's project that a text shows: its name, units, category, area, figures.
QStringList demosFacts(const QString &text)
{
    QStringList found;
    for (const char *fact : {kpricing::kProjectName, kpricing::kUnitAName, kpricing::kUnitBName, "居住建筑", "住宅", "1200", "1250.00",
                             "土石方工程", "体检得分"})
        if (text.contains(QString::fromUtf8(fact)))
            found << QString::fromUtf8(fact);
    return found;
}

// A page the window shows once it has loaded the path.
bool showsPath(QWebFrame *frame, const char *path)
{
    return frame->url().path().endsWith(QLatin1String(path)) && frame->toPlainText().contains(QStringLiteral("还没有收到"));
}

void picture(QWidget *window, const QString &pictures, const char *name)
{
    if (!pictures.isEmpty())
        EXPECT_TRUE(window->grab().save(pictures + QLatin1Char('/') + QLatin1String(name)));
}

// The page of the frame's address as the logged-in account reads it, and the same with an id the
// service never received: what the user reads on both, in the frame's size.
void expectAsNeverArrived(QWebFrame *frame, const QSize &size, const QString &uuid)
{
    const QString address = frame->url().toString(QUrl::FullyEncoded);
    SCOPED_TRACE(address.toStdString());
    ASSERT_TRUE(address.contains(uuid));
    const Shown theirs = show(address, size);
    const Shown never = show(QString(address).replace(uuid, QStringLiteral("p-never-arrived")), size);
    ASSERT_TRUE(theirs.loaded);
    EXPECT_EQ(theirs.text, never.text);
    EXPECT_TRUE(theirs.text.contains(QString::fromUtf8(kNoIndices))) << theirs.text.toStdString();
    EXPECT_EQ(demosFacts(theirs.text), QStringList()) << theirs.text.toStdString();
    // The window's own frame reads the same.
    EXPECT_TRUE(frame->toPlainText().contains(QString::fromUtf8(kNoIndices)));
    EXPECT_EQ(demosFacts(frame->toPlainText()), QStringList()) << frame->toPlainText().toStdString();
}

void anotherAccountOpensDemosProject(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection openConnection = kvalweb::openSample(opener, window);
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();
    ASSERT_NO_FATAL_FAILURE(kvalweb::runToResults(window.get()));
    ASSERT_EQ(standin.ownerOf(uuid), QStringLiteral("t-2001"));

    // The firm's account is the one logged in now.
    g_pUserInfo->m_strTenantId = QStringLiteral("t-3001");
    g_pUserInfo->m_strAccessToken = accessToken(standin, QStringLiteral("firm"));
    ASSERT_FALSE(g_pUserInfo->m_strAccessToken.isEmpty());
    standin.clearRequests();

    // The index results.
    KMXValuaResultwidget *cards = window->resultPage();
    QTest::mouseClick(cards->m_resultPromptLabel, Qt::LeftButton);
    QWebFrame *results = window->secondWebFrame()->page()->mainFrame();
    ASSERT_TRUE(ktest::waitFor([&] { return showsPath(results, "examine.do"); })) << results->toPlainText().toStdString();
    picture(window.get(), pictures, "01-index-results.png");
    const QString resultsAddress = results->url().toString(QUrl::FullyEncoded);
    ASSERT_NO_FATAL_FAILURE(expectAsNeverArrived(results, window->secondWebFrame()->size(), uuid));

    // The problem items.
    QTest::mouseClick(window->returnButton(), Qt::LeftButton);
    QTest::mouseClick(cards->m_problemPromptLabel, Qt::LeftButton);
    QWebFrame *problems = window->firstWebFrame()->page()->mainFrame();
    ASSERT_TRUE(ktest::waitFor([&] { return showsPath(problems, "reExamine.do"); })) << problems->toPlainText().toStdString();
    picture(window.get(), pictures, "02-problem-items.png");
    ASSERT_NO_FATAL_FAILURE(expectAsNeverArrived(problems, window->firstWebFrame()->size(), uuid));

    // The unit-price check.
    QTest::mouseClick(window->returnButton(), Qt::LeftButton);
    QTest::mouseClick(cards->m_checkPromptLabel, Qt::LeftButton);
    QWebFrame *check = window->tradeListView()->page()->mainFrame();
    ASSERT_TRUE(ktest::waitFor([&] { return showsPath(check, "tradelist.do"); })) << check->toPlainText().toStdString();
    picture(window.get(), pictures, "03-unit-price-check.png");
    ASSERT_NO_FATAL_FAILURE(expectAsNeverArrived(check, window->tradeListView()->size(), uuid));

    // Its report: the workbook says the same, and holds nothing of demo's.
    ASSERT_EQ(window->resultTitle()->mainView(), KMXValuaResultTitle::ExamView);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    QStringList boxes;
    kvaltest::setModalHook([&](QWidget *w) -> int {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            dialog->selectFile(path);
            return QDialog::Accepted;
        }
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            boxes << box->textList().join(QLatin1Char('|'));
            box->Close();
        }
        return 0;
    });
    QTest::mouseClick(window->resultTitle()->m_exportBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return !window->resultTitle()->isDownloading() && !boxes.isEmpty(); }));
    kvaltest::setModalHook(nullptr);
    QFile report(path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << boxes.join('\n').toStdString();
    const QStringList cells = workbookRows(report.readAll());
    EXPECT_EQ(cells, workbookRows(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=p-never-arrived")));
    EXPECT_TRUE(cells.join('\n').contains(QStringLiteral("还没有收到这个工程的指标数据。"))) << cells.join('\n').toStdString();
    EXPECT_EQ(demosFacts(cells.join('\n')), QStringList()) << cells.join('\n').toStdString();

    // The firm's login expires: the download leads to the login, writes nothing, shows no box.
    standin.revokeTokens(QStringLiteral("firm"));
    const QString refusedPath = dir.filePath(QStringLiteral("refused.xlsx"));
    boxes.clear();
    kvaltest::setModalHook([&](QWidget *w) -> int {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            dialog->selectFile(refusedPath);
            return QDialog::Accepted;
        }
        boxes << QLatin1String(w->metaObject()->className());
        return 0;
    });
    QTest::mouseClick(window->resultTitle()->m_exportBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return !window->resultTitle()->isDownloading(); }));
    kvaltest::setModalHook(nullptr);
    EXPECT_TRUE(kglobal::credentialRefused());
    EXPECT_FALSE(QFile::exists(refusedPath));
    EXPECT_EQ(boxes, QStringList());
    kglobal::clearRefusedCredential();
    g_pUserInfo->m_strAccessToken = accessToken(standin, QStringLiteral("firm"));

    // The save page: its 保存 stores nothing and says so.
    QTest::mouseClick(window->resultTitle()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(window->saveDialog());
    WebFrame *saveFrame = window->saveDialog()->m_webFrame;
    QWebFrame *save = saveFrame->page()->mainFrame();
    ASSERT_TRUE(ktest::waitFor([&] { return showsPath(save, "initSaveDialogInfo.do"); })) << save->toPlainText().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectAsNeverArrived(save, saveFrame->size(), uuid));
    saveFrame->runScript(QStringLiteral("var b = document.getElementsByTagName('button');"
                                        "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '保存') b[i].click();"));
    ASSERT_TRUE(ktest::waitFor([&] { return save->toPlainText().contains(QStringLiteral("没有保存成功")); }))
        << save->toPlainText().toStdString();
    picture(window.get(), pictures, "04-save-page.png");
    EXPECT_FALSE(window->isSaved());
    EXPECT_TRUE(standin.indexLibrary().isEmpty());
    const QList<KWsRecordedRequest> stores = standin.requests(QStringLiteral("api/ndb!saveIndexLibrary.do"));
    ASSERT_EQ(stores.size(), 1);
    EXPECT_EQ(stores.at(0).user, QStringLiteral("firm"));

    // Every request of the project's pages went as the firm; the one refused is the download
    // after the firm's tokens were revoked.
    QStringList refused;
    for (const KWsRecordedRequest &r : standin.requests()) {
        if (!r.query.contains(uuid.toUtf8()) && !r.path.contains(QLatin1String("saveIndexLibrary")))
            continue;
        if (r.status == 401)
            refused << r.path;
        else
            EXPECT_EQ(r.user, QStringLiteral("firm")) << r.rawPath.toStdString();
    }
    EXPECT_EQ(refused, QStringList{QStringLiteral("mci/userbq!exportExcel.do")});
    EXPECT_FALSE(kglobal::credentialRefused());

    // Demo again: the project is its own as before.
    ASSERT_TRUE(window->saveDialog());
    window->saveDialog()->close();
    g_pUserInfo->m_strTenantId = QStringLiteral("t-2001");
    g_pUserInfo->m_strAccessToken = accessToken(standin);
    const Shown own = show(resultsAddress, window->secondWebFrame()->size());
    EXPECT_TRUE(own.text.contains(QString::fromUtf8(kpricing::kProjectName))) << own.url.toStdString() << own.text.toStdString();
    QObject::disconnect(openConnection);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

} // namespace

TEST(EachAccountItsOwnPages, DemosProjectOpenedUnderTheFirmsLoginShowsAsNeverArrivedAndSavesNothing)
{
    anotherAccountOpensDemosProject(QString());
}

TEST(EachAccountItsOwnPagesScreens, DemosProjectOpenedUnderTheFirmsLoginForAPerson)
{
    walkOnDisplay(anotherAccountOpensDemosProject);
}

} // namespace kvalotheraccount_test

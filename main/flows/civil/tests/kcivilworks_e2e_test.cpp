// A civil-works project run by a user: logged in against the stand-in, the calculation page's
// entry clicked and the file dialog answered with the generated civil package, the real job
// opener, extraction library and civil adapters of build/bin, the examination page of the
// stand-in and the save into the account's index library.
#include "kquantitytestsupport.h"
#include "kservicepagestestsupport.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/reports/kgetextractormessage.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "web/webview.h"
#include "flows/widgets/kmxprogressbar.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcivilworks_e2e_test {

using namespace kqtytest;

TEST(FlowsCivilWorksEndToEnd, AProjectPickedOnTheCalculationPageIsConfirmedExtractedExaminedAndSaved)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    g_mapProjCategoryLevel2.insert(QStringLiteral("10100101"), QStringLiteral("住宅楼"));
    g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));

    QPointer<KMXCaluaWidget> window =
        qobject_cast<KMXCaluaWidget *>(openThroughCalculationPage(false, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/civil.KVQ9")));
    QStringList paths;
    for (const auto &r : standin.requests())
        paths << r.path;
    QStringList tops;
    for (QWidget *w : QApplication::topLevelWidgets())
        tops << QString::fromLatin1(w->metaObject()->className()) + (w->isVisible() ? "+" : "-");
    ASSERT_TRUE(window) << logText() << " modals: " << modalClasses().join(',') << " requests: " << paths.join(' ')
                        << " tops: " << tops.join(',') << " usage: " << takeUsage().join(',');
    const QString uuid = window->uuid();
    QStringList starts;
    QObject::connect(window->confirmFrame(), &KMXCalConfirmFrame::sig_startExtractorKRBCalculate,
                     [&](const QString &, const QString &json) { starts << json; });

    // The check data fill the confirmation page.
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, ktest::kEventWaitMs))
        << logText() << " modals: " << modalClasses().join(',') << " " << boxText(lastBox()) << " check stored: "
        << g_mapFloorFromExtractor.contains(uuid) << " titles: " << kflows::installExtractorMessageFilter()->listeningTitles().join(',')
        << " receive: " << g_strReceiveMsgWindowName;
    KMXCalConfirmFrame *page = window->confirmFrame();
    ASSERT_TRUE(page->nameFrame());
    const KFloorFromExtractor *check = g_mapFloorFromExtractor.value(uuid);
    ASSERT_TRUE(check);
    QList<int> checkIds;
    for (const KFloorRecord &f : check->m_lstFloors)
        checkIds << f.m_nID;
    ASSERT_FALSE(checkIds.isEmpty());

    // The user types a name, picks a category and goes on.
    QLineEdit *name = page->nameFrame()->editor();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeKeys(name, QStringLiteral("一号住宅楼"));
    QTest::keyClick(name, Qt::Key_Return);
    name->clearFocus();
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅楼"), QStringLiteral("居住建筑"));
    // The shipped sample gives every floor an area: the page goes on as it is.
    for (int row = 0; row < page->buildingWidget()->rowCount(); ++row)
        EXPECT_GT(page->buildingWidget()->item(row, 2)->text().toDouble(), 0) << row;
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_EQ(starts.size(), 1) << boxText(lastBox());
    const QJsonObject task = QJsonDocument::fromJson(starts.first().toUtf8()).object();
    QList<int> sentIds;
    for (const QJsonValue &f : task.value("floor").toArray())
        sentIds << f.toObject().value("ID").toInt();
    std::sort(checkIds.begin(), checkIds.end());
    EXPECT_EQ(sentIds, checkIds);
    EXPECT_EQ(task.value("name").toString(), QStringLiteral("一号住宅楼"));
    EXPECT_EQ(task.value("categorycode").toString(), QStringLiteral("10100101"));
    EXPECT_EQ(window->currentPage(), 0);

    // Progress reaches the bar; the finished report brings the examination page.
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    ASSERT_TRUE(spinUntil([&] {
        return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("土建指标"));
    }, ktest::kEventWaitMs));
    const QUrl shown = window->webFrame()->page()->mainFrame()->url();
    EXPECT_EQ(shown.path(), QStringLiteral("/kmx/qty/proj-examine!toProjExamineForClient2.do"));
    EXPECT_TRUE(shown.query().contains(QStringLiteral("qtyprojid=") + uuid));
    EXPECT_TRUE(window->titleFrame()->isVisible());
    EXPECT_TRUE(window->progressBar()->isHidden());
    // The extraction's indices arrived for the job; the bar had followed its progress.
    EXPECT_FALSE(standin.rows(uuid, QStringLiteral("tb_projqtyelement")).isEmpty());
    EXPECT_GT(window->progressBar()->value(), 0);
    // The project went up and shows under the name typed on the confirmation page, not the
    // package's own.
    const QList<QJsonObject> head = kservicepages::uploaded(standin, uuid, "tb_qtyproj");
    ASSERT_EQ(head.size(), 1);
    EXPECT_EQ(head.first().value("description").toString(), QStringLiteral("一号住宅楼"));
    const QString shownText = window->webFrame()->page()->mainFrame()->toPlainText();
    EXPECT_TRUE(shownText.contains(QStringLiteral("一号住宅楼"))) << shownText.toStdString();
    EXPECT_FALSE(shownText.contains(QStringLiteral("土建示例楼"))) << shownText.toStdString();

    // The strip's save button stores the project in the index library.
    clearModals();
    ASSERT_TRUE(window->titleFrame()->m_saveBtn->isVisible());
    QTest::mouseClick(window->titleFrame()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, ktest::kEventWaitMs));
    EXPECT_EQ(lastBox()->m_popTitleLabel->text(), QStringLiteral("保存成功"));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
    EXPECT_TRUE(window->isSavedByUser());

    // Saved: closing asks nothing.
    clearModals();
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return window.isNull(); }, ktest::kEventWaitMs));
    EXPECT_TRUE(openBoxes().isEmpty());
    endJobs();
}

} // namespace kcivilworks_e2e_test

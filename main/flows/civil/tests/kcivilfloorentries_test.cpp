// For a person: the shipped civil.KVQ9 on the calculation page's civil road, against the stand-in,
// its floor table typed as a user types it: 基础层 -500 (refused), 500, 地下一层 1e9 (refused),
// 600, 基础层 600 again. After every entry the two totals of the page are the sums of the rows'
// accepted areas, worked out here by hand; 下一步 computes the indices on them, and the indices
// the stand-in received and keeps when they are saved are those of 3000 m2. A picture of the
// screen at every step in build/screens/FlowsCivilRefusedInputKeepsWhatIsHeldScreens.
// FlowsCivilServiceAwayKeepsTheEntriesScreens: the same sample with a name typed and a floor's
// area changed, the service stopped, then 下一步: the box says what failed, with 重试; the window
// stays on the confirmation page with the entries; once the service is back 重试 reaches the
// indices, computed on the entries.
#include "kbuildingtableuser.h"
#include "kquantitytestsupport.h"
#include "ktestsupport.h"
#include "kservicepagestestsupport.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxsteelwarngdlg.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebFrame>
#include <algorithm>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcivilfloorentries_test {

using namespace kqtytest;
using namespace kservicepages;

namespace {

// The whole screen, as the person sees it.
void screenShot(const QString &path)
{
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

// Logged in to the stand-in (automatic saving off, the sample's category known), the shipped
// civil.KVQ9 opened on the calculation page's civil road: its window on the confirmation page.
void openTheSample(KWebServiceStandin &standin, QPointer<KMXCaluaWidget> *window)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    g_mapProjCategoryLevel2.insert(QStringLiteral("10100101"), QStringLiteral("住宅楼"));
    g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
    *window = qobject_cast<KMXCaluaWidget *>(openThroughCalculationPage(false, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/civil.KVQ9")));
    ASSERT_TRUE(*window);
    ASSERT_TRUE(spinUntil([&] { return *window && (*window)->currentPage() == 1; }, ktest::kEventWaitMs)) << boxText(lastBox());
}

void walk(const QString &pictures)
{
    ensureApp();
    KWebServiceStandin standin;
    QPointer<KMXCaluaWidget> window;
    ASSERT_NO_FATAL_FAILURE(openTheSample(standin, &window));
    const QString uuid = window->uuid();
    KMXCalConfirmFrame *page = window->confirmFrame();
    KMXBuildingWidget *table = page->buildingWidget();
    ASSERT_EQ(table->rowCount(), 4);
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, ktest::kEventWaitMs));
    screenShot(pictures + QStringLiteral("/01-confirmation.png"));

    // Each warning is pictured where the user sees it, then closed with its button.
    int warnings = 0;
    QString shotName;
    QString lastWarning;
    setModalShown([&](QWidget *shown) {
        auto *warning = qobject_cast<KMXSteelWarngDlg *>(shown);
        if (!warning)
            return;
        ++warnings;
        lastWarning = warning->textLabel()->text();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(warning, ktest::kEventWaitMs));
        screenShot(pictures + QStringLiteral("/%1.png").arg(shotName));
    });

    // The sample's floors: 基础层 (the foundation) and 地下一层 (underground) 600 m2 each, 首层 and
    // 二层 900 each. By hand, the totals are every accepted area and the foundation's and the
    // underground floor's; an entry refused counts in neither.
    struct Entry {
        int row;
        const char *typed;
        int next; // the row clicked after typing
        bool refused;
        const char *total;
        const char *under;
        const char *picture;
        const char *reason; // what the warning says of a refused entry: never that -500 is no number
    };
    const Entry entries[] = {
        {0, "-500", 1, true, "2400.000m2", "600.000m2", "02-foundation-minus-500-refused",     // 600 + 900 + 900; 600
         "“基础层”的建筑面积“-500”是负数\n“基础层”的建筑面积不能为负数"},
        {0, "500", 1, false, "2900.000m2", "1100.000m2", "03-foundation-500", ""},             // 500 + 600 + 1800; 500 + 600
        {1, "1e9", 2, true, "2300.000m2", "500.000m2", "04-underground-1e9-refused",          // 500 + 1800; 500
         "“地下一层”的建筑面积“1e9”是带指数的写法\n请直接写出数字，只用数字和小数点"},
        {1, "600", 0, false, "2900.000m2", "1100.000m2", "05-underground-600", ""},            // 500 + 600 + 1800; 1100
        {0, "600", 2, false, "3000.000m2", "1200.000m2", "06-foundation-back-to-600", ""},     // 600 + 600 + 1800; 1200
    };
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.picture);
        shotName = QString::fromLatin1(entry.picture);
        const int before = warnings;
        ASSERT_NO_FATAL_FAILURE(kbuildingtable::typeCell(table, entry.row, QString::fromLatin1(entry.typed)));
        kbuildingtable::clickCell(table, entry.next);
        EXPECT_EQ(warnings - before, entry.refused ? 1 : 0);
        if (entry.refused) {
            EXPECT_EQ(lastWarning, QString::fromUtf8(entry.reason));
            // The refused entry stays in its cell, opened again for the user to mend.
            EXPECT_EQ(table->item(entry.row, 2)->text(), QString::fromLatin1(entry.typed));
            QLineEdit *editor = kbuildingtable::openEditor(table);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), QString::fromLatin1(entry.typed));
        } else {
            screenShot(pictures + QStringLiteral("/%1.png").arg(shotName));
        }
        EXPECT_EQ(page->floorAreaFrame()->valueText(), QString::fromLatin1(entry.total));
        EXPECT_EQ(page->underAreaFrame()->valueText(), QString::fromLatin1(entry.under));
    }
    setModalShown(nullptr);

    // The category, then 下一步: the task carries the rows' totals and areas.
    QStringList starts;
    QObject::connect(page, &KMXCalConfirmFrame::sig_startExtractorKRBCalculate,
                     [&](const QString &, const QString &json) { starts << json; });
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅楼"), QStringLiteral("居住建筑"));
    clearModals();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_EQ(starts.size(), 1) << boxText(lastBox());
    const QJsonObject task = QJsonDocument::fromJson(starts.first().toUtf8()).object();
    EXPECT_EQ(task.value("floorarea").toString(), QStringLiteral("3000.000"));
    EXPECT_EQ(task.value("underarea").toString(), QStringLiteral("1200.000"));
    QMap<int, QString> sentAreas;
    for (const QJsonValue &f : task.value("floor").toArray())
        sentAreas.insert(f.toObject().value("ID").toInt(), f.toObject().value("area").toString());
    EXPECT_EQ(sentAreas, (QMap<int, QString>{{1, "600"}, {2, "600"}, {3, "900"}, {4, "900"}}));

    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("土建指标")); }, ktest::kEventWaitMs));
    screenShot(pictures + QStringLiteral("/07-indices.png"));

    // Saved from the strip's button: the stand-in keeps the project with the indices it received.
    clearModals();
    QTest::mouseClick(window->titleFrame()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, ktest::kEventWaitMs));
    EXPECT_EQ(lastBox()->m_popTitleLabel->text(), QStringLiteral("保存成功"));
    screenShot(pictures + QStringLiteral("/08-saved.png"));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});

    // By hand, from the sample's quantities over the rows (floors 600 + 600 + 900 + 900 = 3000
    // m2): concrete 1200 m3, 1200 / 3000 = 0.4 m3/m2, of it the foundation's raft 480 m3, 480 /
    // 3000 = 0.16; masonry 360 m3, 360 / 3000 = 0.12; the first floor's wall area 1080 m2 over its
    // 900 m2, 1.2.
    const QJsonObject head = uploaded(standin, uuid, "tb_qtyproj").value(0);
    EXPECT_EQ(head.value("projectsize").toDouble(), 3000);
    struct Index {
        const char *code;
        double quantity, perUnit, denominator;
    };
    const Index byHand[] = {{"01", 1200, 0.4, 3000}, {"0101", 480, 0.16, 3000}, {"02", 360, 0.12, 3000}, {"03", 1080, 1.2, 900}};
    const QList<QJsonObject> quantities = uploaded(standin, uuid, "tb_projqtyelement");
    ASSERT_EQ(quantities.size(), int(std::size(byHand)));
    for (const Index &want : byHand) {
        const auto got = std::find_if(quantities.begin(), quantities.end(), [&](const QJsonObject &q) {
            return q.value("qtyelementcode").toString() == QLatin1String(want.code);
        });
        ASSERT_NE(got, quantities.end()) << want.code;
        EXPECT_NEAR(got->value("measurevalue").toDouble(), want.quantity, 1e-9) << want.code;
        EXPECT_NEAR(got->value("unitqty").toDouble(), want.perUnit, 1e-9) << want.code;
        EXPECT_NEAR(got->value("denominatorvalue").toDouble(), want.denominator, 1e-9) << want.code;
    }
    clearModals();
    ASSERT_NO_FATAL_FAILURE(closeJob(window, false));
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
}

void walkWithTheServiceAway(const QString &pictures)
{
    ensureApp();
    KWebServiceStandin standin;
    QPointer<KMXCaluaWidget> window;
    ASSERT_NO_FATAL_FAILURE(openTheSample(standin, &window));
    const QString uuid = window->uuid();
    KMXCalConfirmFrame *page = window->confirmFrame();
    KMXBuildingWidget *table = page->buildingWidget();
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, ktest::kEventWaitMs));

    // The user's entries: a name, 二层 at 1200 m2, the category.
    QApplication::setActiveWindow(window);
    QLineEdit *name = page->nameFrame()->editor();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeKeys(name, QStringLiteral("一号住宅楼"));
    QTest::keyClick(name, Qt::Key_Return);
    name->clearFocus();
    ASSERT_NO_FATAL_FAILURE(kbuildingtable::typeCell(table, 3, QStringLiteral("1200")));
    kbuildingtable::clickCell(table, 2);
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅楼"), QStringLiteral("居住建筑"));
    // By hand: 600 + 600 + 900 + 1200 = 3300 m2.
    EXPECT_EQ(page->floorAreaFrame()->valueText(), QStringLiteral("3300.000m2"));
    screenShot(pictures + QStringLiteral("/01-entries.png"));

    // The service goes away; 下一步.
    const quint16 port = standin.port();
    standin.stop();
    clearModals();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, 120000));
    KMXBrokenNetWidget *box = lastBox();
    EXPECT_EQ(box->m_firstBtn->objectName(), QStringLiteral("retryButton"));
    EXPECT_TRUE(box->m_secondBtn && box->m_secondBtn->isVisible());
    EXPECT_TRUE(boxText(box).contains(QStringLiteral("网络连接失败"))) << qPrintable(boxText(box));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, ktest::kEventWaitMs));
    screenShot(pictures + QStringLiteral("/02-service-away.png"));
    // The window stays on the confirmation page with the entries.
    EXPECT_TRUE(window);
    EXPECT_EQ(window->currentPage(), 1);
    EXPECT_EQ(page->nameFrame()->valueText(), QStringLiteral("一号住宅楼"));
    EXPECT_EQ(table->item(3, 2)->text(), QStringLiteral("1200.000"));
    EXPECT_EQ(page->floorAreaFrame()->valueText(), QStringLiteral("3300.000m2"));

    // The service is back on its address: 重试.
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    ASSERT_EQ(standin.port(), port);
    QTest::mouseClick(box->m_firstBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("土建指标")); }, ktest::kEventWaitMs));
    screenShot(pictures + QStringLiteral("/03-indices-after-retry.png"));
    // The indices of the entries: 1200 m3 of concrete over 3300 m2, the name typed.
    const QJsonObject head = uploaded(standin, uuid, "tb_qtyproj").value(0);
    EXPECT_EQ(head.value("description").toString(), QStringLiteral("一号住宅楼"));
    EXPECT_EQ(head.value("projectsize").toDouble(), 3300);
    const QList<QJsonObject> quantities = uploaded(standin, uuid, "tb_projqtyelement");
    const auto concrete = std::find_if(quantities.begin(), quantities.end(),
                                       [](const QJsonObject &q) { return q.value("qtyelementcode").toString() == QLatin1String("01"); });
    ASSERT_NE(concrete, quantities.end());
    EXPECT_NEAR(concrete->value("denominatorvalue").toDouble(), 3300, 1e-9);
    // 1200 / 3300 = 0.363636..., kept by the library with four decimals: 0.3636.
    EXPECT_NEAR(concrete->value("unitqty").toDouble(), 0.3636, 1e-9);
    // Saved from the strip's button, the window closes without asking.
    ASSERT_NO_FATAL_FAILURE(closeJob(window, true));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
}

} // namespace

TEST(FlowsCivilRefusedInputKeepsWhatIsHeldScreens, TheTotalsAndTheSavedIndicesAreThoseOfTheRows)
{
    kservicepages::walkOnDisplay(walk);
}

TEST(FlowsCivilServiceAwayKeepsTheEntriesScreens, RetryOnceTheServiceIsBackComputesTheEntries)
{
    kservicepages::walkOnDisplay(walkWithTheServiceAway);
}

} // namespace kcivilfloorentries_test

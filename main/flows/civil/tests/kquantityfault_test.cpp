// The civil-works and rebar roads after the service failed, each with its shipped sample opened on
// the calculation page, against the stand-in: the user's entries (a name, floors' areas, the
// category), the service stopped, 下一步: the box says what failed, with 重试 and 关闭; 关闭 leaves the
// window on the confirmation page with the entries, and 下一步 again says it again (it once showed
// the wait page for ever: the library had forgotten the task the failure ended, and the start went
// to nothing); closed with its own close, the service back on its address, 下一步 once more
// computes the indices on the entries. Then the service up but refusing the rules the extraction
// reads first: the box says what failed (the civil road once computed on no rules and showed that
// as the result), and 重试 computes on the entries. Each attempt after a failure starts the strip's
// progress again (it once went on from how far the failed attempt had got). NoRoadHangsAfterAFaultScreens walks the same for a person,
// with a picture of the screen at every step in build/screens/NoRoadHangsAfterAFaultScreens.
#include "kbuildingtableuser.h"
#include "kquantitytestsupport.h"
#include "kservicepagestestsupport.h"
#include "ktestsupport.h"

#include "flows/civil/kmxcaluawidget.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxindexconfirmframe.h"
#include "flows/widgets/kmxindexjobwidget.h"
#include "flows/widgets/kmxprogressbar.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProgressBar>
#include <QScreen>
#include <QStackedLayout>
#include <QTest>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kquantityfault_test {

using namespace kqtytest;
using namespace kservicepages;

namespace {

struct Floor {
    int row;
    const char *area;
};

struct Road {
    const char *name;
    bool rebar;
    const char *file;
    const char *category; // the level-2 category picked under 居住建筑
    QList<Floor> floors;  // the areas typed over the check's
    const char *total;    // the building's area by hand, as the page writes it
    double area;          // the same, as uploaded
    const char *result;   // what the result page is titled
    const char *rules;    // the service's rules the extraction reads first
    const char *firstStep; // the strip's image of the first step, before any progress
};

// civil.KVQ9: 基础层 and 地下一层 600 m2 each, 首层 and 二层 900; 二层 typed as 1200: 600 + 600 + 900 +
// 1200 = 3300. project.KRB: its two floors typed as 1280 and 1920: 3200.
const Road kRoads[] = {
    {"civil", false, KMX_EXTRACTOR_FIXTURES "/civil.KVQ9", "住宅楼", {{3, "1200"}}, "3300.000m2", 3300, "土建指标",
     "api/read-table!readQtyModel.do", "cal-1.png"},
    {"rebar", true, KMX_EXTRACTOR_FIXTURES "/project.KRB", "住宅", {{0, "1280"}, {1, "1920"}}, "3200.000m2", 3200, "钢筋指标",
     "krb/krb-proj!krbModelData.do", "steel-1.png"},
};

const QString kName = QStringLiteral("一号住宅楼");

// The whole screen, as the person sees it; nothing without pictures.
void screenShot(const QString &pictures, const QString &name)
{
    if (pictures.isEmpty())
        return;
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(pictures + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The categories of both samples, as the login loads the reference data; cleared at the end.
struct Categories {
    Categories()
    {
        g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("10100101"), QStringLiteral("住宅楼"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
        g_mapProjCategory.insert(QStringLiteral("1-居住建筑"), {QStringLiteral("住宅楼"), QStringLiteral("住宅")});
    }
    ~Categories() { clearCategories(); }
};

// The entries on the page as the user left them.
void expectTheEntries(const Road &road, KMXIndexConfirmFrame *page)
{
    EXPECT_EQ(page->nameFrame()->valueText(), kName);
    for (const Floor &f : road.floors)
        EXPECT_EQ(page->buildingWidget()->item(f.row, 2)->text().toDouble(), QString::fromLatin1(f.area).toDouble()) << f.row;
    EXPECT_EQ(page->floorAreaFrame()->valueText(), QString::fromLatin1(road.total));
    EXPECT_EQ(page->categoryFrame()->selectedText(), QStringLiteral("居住建筑-") + QString::fromUtf8(road.category));
}

// The box that says the service did not answer, with 重试 and 关闭, over the window on the
// confirmation page; the wait page is not shown.
void expectTheFailure(KMXIndexJobWidget *window, KMXBrokenNetWidget *box)
{
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(boxText(box).contains(QStringLiteral("网络连接失败"))) << qPrintable(boxText(box));
    EXPECT_EQ(box->m_firstBtn->objectName(), QStringLiteral("retryButton"));
    ASSERT_TRUE(box->m_secondBtn);
    EXPECT_TRUE(box->m_secondBtn->isVisible());
    EXPECT_EQ(window->currentPage(), 1);
}

// What the strip at the top shows each time the wait page comes: how far the bar is and the first
// step's image once the click that brought the page has been handled (what is painted), before
// the attempt, which starts in a call posted after, reports anything.
class StripAtTheWaitPage {
public:
    explicit StripAtTheWaitPage(KMXIndexJobWidget *window)
    {
        KMXProgressBar *strip = window->progressBar();
        const QPointer<QProgressBar> bar = strip->findChild<QProgressBar *>(QStringLiteral("m_progressBar"));
        const QPointer<QLabel> firstStep = strip->findChild<QLabel *>(QStringLiteral("m_firstStepLabel"));
        EXPECT_TRUE(bar && firstStep);
        for (QStackedLayout *pages : window->findChildren<QStackedLayout *>())
            if (pages->indexOf(window->waitFrame()) == 0)
                QObject::connect(pages, &QStackedLayout::currentChanged, &m_watch, [this, bar, firstStep](int page) {
                    if (page != 0)
                        return;
                    QMetaObject::invokeMethod(&m_watch, [this, bar, firstStep] {
                        if (bar && firstStep)
                            m_seen << Seen{bar->value(), firstStep->styleSheet()};
                    }, Qt::QueuedConnection);
                });
    }
    void forget() { m_seen.clear(); }
    // The last attempt started with no progress and the first step's image; the failed attempt
    // before it had got further.
    void expectStartedAgain(const Road &road, int failedAt) const
    {
        EXPECT_GT(failedAt, 0) << "the failed attempt had shown no progress: the check shows nothing";
        ASSERT_FALSE(m_seen.isEmpty()) << "the wait page did not come for the attempt";
        EXPECT_EQ(m_seen.last().value, 0) << "the attempt went on from the failed one's " << failedAt;
        EXPECT_TRUE(m_seen.last().firstStep.contains(QString::fromLatin1(road.firstStep))) << qPrintable(m_seen.last().firstStep);
    }

private:
    struct Seen {
        int value;
        QString firstStep;
    };
    QObject m_watch;
    QList<Seen> m_seen;
};

// Logged in to the stand-in, the road's sample opened on the calculation page, the user's entries
// typed: the window on its confirmation page.
void enterTheEntries(const Road &road, KWebServiceStandin &standin, QPointer<KMXIndexJobWidget> &window, const QString &pictures)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    window = qobject_cast<KMXIndexJobWidget *>(openThroughCalculationPage(road.rebar, QString::fromUtf8(road.file)));
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; })) << boxText(lastBox());
    window->raise();
    window->activateWindow();
    if (!pictures.isEmpty())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, ktest::kEventWaitMs));

    // The user's entries: the name, the floors' areas, the category.
    KMXIndexConfirmFrame *page = qobject_cast<KMXIndexConfirmFrame *>(window->findChild<KMXIndexConfirmFrame *>());
    ASSERT_TRUE(page);
    QApplication::setActiveWindow(window);
    QLineEdit *name = page->nameFrame()->editor();
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    typeKeys(name, kName);
    QTest::keyClick(name, Qt::Key_Return);
    name->clearFocus();
    KMXBuildingWidget *table = page->buildingWidget();
    for (const Floor &f : road.floors)
        ASSERT_NO_FATAL_FAILURE(kbuildingtable::typeCell(table, f.row, QString::fromLatin1(f.area)));
    kbuildingtable::clickCell(table, road.floors.first().row == 0 ? 1 : 0);
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QString::fromUtf8(road.category), QStringLiteral("居住建筑"));
    ASSERT_NO_FATAL_FAILURE(expectTheEntries(road, page));
}

// The indices the stand-in received were computed on the entries: the name and the building's
// area as typed.
void expectComputedOnTheEntries(const Road &road, KWebServiceStandin &standin, const QString &uuid)
{
    if (road.rebar) {
        EXPECT_EQ(uploaded(standin, uuid, "KRBProj").value(0).value("name").toString(), kName);
        EXPECT_EQ(uploaded(standin, uuid, "KRBProjInfo").value(0).value("floorarea").toDouble(), road.area);
    } else {
        const QJsonObject head = uploaded(standin, uuid, "tb_qtyproj").value(0);
        EXPECT_EQ(head.value("description").toString(), kName);
        EXPECT_EQ(head.value("projectsize").toDouble(), road.area);
    }
}

void walk(const Road &road, const QString &pictures)
{
    SCOPED_TRACE(road.name);
    ensureApp();
    KWebServiceStandin standin;
    const Categories categories;
    QPointer<KMXIndexJobWidget> window;
    ASSERT_NO_FATAL_FAILURE(enterTheEntries(road, standin, window, pictures));
    const QString uuid = window->uuid();
    const QString prefix = QString::fromLatin1(road.name) + QLatin1Char('-');
    KMXIndexConfirmFrame *page = window->findChild<KMXIndexConfirmFrame *>();
    screenShot(pictures, prefix + QStringLiteral("01-entries"));
    StripAtTheWaitPage strip(window);

    // The service goes away; 下一步: the box says so.
    const quint16 port = standin.port();
    standin.stop();
    clearModals();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; })) << "the wait page stayed: " << window->waitFrame()->text();
    ASSERT_NO_FATAL_FAILURE(expectTheFailure(window, lastBox()));
    screenShot(pictures, prefix + QStringLiteral("02-service-away"));

    // 关闭: the window on the confirmation page with the entries.
    QTest::mouseClick(lastBox()->m_secondBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::afterPostedEvents());
    ASSERT_TRUE(window);
    EXPECT_EQ(lastBox(), nullptr) << qPrintable(boxText(lastBox()));
    EXPECT_EQ(window->currentPage(), 1);
    ASSERT_NO_FATAL_FAILURE(expectTheEntries(road, page));
    screenShot(pictures, prefix + QStringLiteral("03-closed-entries-kept"));

    // 下一步 again, the service still away: said again, not a wait without end; the strip started
    // again.
    clearModals();
    int failedAt = window->progressBar()->value();
    strip.forget();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; })) << "the wait page stayed: " << window->waitFrame()->text();
    ASSERT_NO_FATAL_FAILURE(strip.expectStartedAgain(road, failedAt));
    ASSERT_NO_FATAL_FAILURE(expectTheFailure(window, lastBox()));
    ASSERT_NO_FATAL_FAILURE(expectTheEntries(road, page));
    screenShot(pictures, prefix + QStringLiteral("04-still-away"));

    // Closed with its own close; the service back on its address; 下一步 once more: the indices.
    QTest::mouseClick(lastBox()->m_popCloseBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_EQ(lastBox(), nullptr);
    QString error;
    ASSERT_TRUE(standin.start(&error)) << qPrintable(error);
    ASSERT_EQ(standin.port(), port);
    clearModals();
    failedAt = window->progressBar()->value();
    strip.forget();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !window || window->currentPage() == 2 || lastBox(); })) << window->waitFrame()->text();
    ASSERT_TRUE(window);
    ASSERT_EQ(lastBox(), nullptr) << qPrintable(boxText(lastBox()));
    ASSERT_NO_FATAL_FAILURE(strip.expectStartedAgain(road, failedAt));
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QString::fromUtf8(road.result)); }));
    screenShot(pictures, prefix + QStringLiteral("05-indices"));

    expectComputedOnTheEntries(road, standin, uuid);
    // Saved from the strip's button, the window closes without asking.
    ASSERT_NO_FATAL_FAILURE(closeJob(window, true));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
}

// The service up, its rules refused once: 下一步 says what failed with 重试 (the indices were
// once computed on no rules and shown as the result), and 重试 computes on the entries.
void walkRulesRefused(const Road &road, const QString &pictures)
{
    SCOPED_TRACE(road.name);
    ensureApp();
    KWebServiceStandin standin;
    const Categories categories;
    QPointer<KMXIndexJobWidget> window;
    ASSERT_NO_FATAL_FAILURE(enterTheEntries(road, standin, window, pictures));
    const QString uuid = window->uuid();
    const QString prefix = QString::fromLatin1(road.name) + QStringLiteral("-rules-refused-");
    KMXIndexConfirmFrame *page = window->findChild<KMXIndexConfirmFrame *>();
    StripAtTheWaitPage strip(window);
    standin.scriptFault(QString::fromLatin1(road.rules), KWsFault::Http500);
    clearModals();
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr || !window || window->currentPage() == 2; }))
        << window->waitFrame()->text();
    ASSERT_TRUE(window);
    ASSERT_NO_FATAL_FAILURE(expectTheFailure(window, lastBox()));
    EXPECT_TRUE(uploaded(standin, uuid, road.rebar ? "KRBProj" : "tb_qtyproj").isEmpty());
    ASSERT_NO_FATAL_FAILURE(expectTheEntries(road, page));
    screenShot(pictures, prefix + QStringLiteral("01-box"));

    const int failedAt = window->progressBar()->value();
    strip.forget();
    QTest::mouseClick(lastBox()->m_firstBtn, Qt::LeftButton);
    clearModals();
    ASSERT_TRUE(spinUntil([&] { return !window || window->currentPage() == 2 || lastBox(); })) << window->waitFrame()->text();
    ASSERT_TRUE(window);
    ASSERT_EQ(lastBox(), nullptr) << qPrintable(boxText(lastBox()));
    ASSERT_NO_FATAL_FAILURE(strip.expectStartedAgain(road, failedAt));
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QString::fromUtf8(road.result)); }));
    screenShot(pictures, prefix + QStringLiteral("02-indices-after-retry"));
    expectComputedOnTheEntries(road, standin, uuid);
    ASSERT_NO_FATAL_FAILURE(closeJob(window, true));
}

void walkBoth(const QString &pictures)
{
    for (const Road &road : kRoads) {
        walk(road, pictures);
        if (::testing::Test::HasFatalFailure())
            return;
        walkRulesRefused(road, pictures);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace

TEST(NoRoadHangsAfterAFault, CivilAndRebarSayWhatFailedAgainAfterItsBoxWasClosedAndComputeOnceTheServiceAnswers)
{
    walkBoth(QString());
}

TEST(NoRoadHangsAfterAFaultScreens, CivilAndRebarSayWhatFailedAgainAfterItsBoxWasClosedAndComputeOnceTheServiceAnswers)
{
    kservicepages::walkOnDisplay(walkBoth);
}

} // namespace kquantityfault_test

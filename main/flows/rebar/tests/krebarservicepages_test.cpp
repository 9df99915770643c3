// The service's pages of a rebar project as its user reads them: the shipped project.KRB run
// through the calculation page, the real extraction library and rebar adapter against the
// stand-in, then the rebar frame and 我的指标 shown in the program's web frame at the frame's own
// size. The figures expected are worked out here from the rows the library uploaded.
// `ctest -R FlowsRebarServicePagesScreens` also leaves the pictures in
// build/screens/FlowsRebarServicePagesScreens.
#include "kquantitytestsupport.h"
#include "kservicepagestestsupport.h"

#include "flows/rebar/kmxsteelconfirmframe.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krebarservicepages_test {

using namespace kqtytest;
using namespace kservicepages;

namespace {

// The reference data's categories as the login loads them, beside a level-1 category of other
// data whose level-2 category has the same name 住宅; cleared again at the end.
struct SessionCategories {
    SessionCategories()
    {
        g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
        g_mapProjCategory.insert(QStringLiteral("1-居住建筑"), {QStringLiteral("住宅")});
        g_mapProjCategoryLevel1.insert(QStringLiteral("09"), QStringLiteral("其他建筑"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("0901"), QStringLiteral("住宅"));
        g_mapProjCategory.insert(QStringLiteral("2-其他建筑"), {QStringLiteral("住宅")});
    }
    ~SessionCategories() { clearCategories(); }
};

// The shipped project.KRB run through the calculation page to the rebar frame; its category 住宅
// picked under the level-1 category of that name, or, with an empty name, left as the page
// pre-selects it. With pictures, the confirmation page is pictured there before it goes on.
void runJob(QPointer<KMXSteelWidget> &window, const QString &level1, const QString &pictures = QString())
{
    window = qobject_cast<KMXSteelWidget *>(openThroughCalculationPage(true, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/project.KRB")));
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, 90000));
    KMXSteelConfirmFrame *page = window->confirmFrame();
    if (!level1.isEmpty())
        Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅"), level1);
    else
        EXPECT_EQ(page->categoryFrame()->selectedText(), QStringLiteral("-住宅"));
    // The page with its 下一步 button in the flow's full blue, as it looks ready to go on.
    if (!pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/00-confirm.png"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("钢筋指标")); }, 60000));
}

// The category the rebar frame shows for a job, by the stand-in's names of the codes uploaded.
QString uploadedCategory(const KWebServiceStandin &standin, const QString &uuid)
{
    const QJsonObject info = uploaded(standin, uuid, "KRBProjInfo").value(0);
    const QHash<QString, QString> categories = categoryNames();
    return categories.value(info.value("categorycode1").toString()) + QLatin1Char('-') +
           categories.value(info.value("categorycode2").toString());
}

void pagesOfTheSample(const QString &pictures)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    const SessionCategories session;
    QPointer<KMXSteelWidget> window;
    ASSERT_NO_FATAL_FAILURE(runJob(window, QStringLiteral("居住建筑"), pictures));
    const QString uuid = window->uuid();

    // What the library uploaded for the project.
    const QJsonObject head = uploaded(standin, uuid, "KRBProj").value(0);
    const QJsonObject info = uploaded(standin, uuid, "KRBProjInfo").value(0);
    const QList<QJsonObject> elements = uploaded(standin, uuid, "KRBProjElement");
    ASSERT_FALSE(elements.isEmpty());
    const QStringList keys = uploadedKeys(standin, uuid);
    const QString name = head.value("name").toString();
    const QString category = uploadedCategory(standin, uuid);
    EXPECT_EQ(category, QStringLiteral("居住建筑-住宅"));
    const QString area = number(info.value("floorarea").toDouble()) + QStringLiteral(" m2");
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    const Shown result = show(window->webFrame()->page()->mainFrame()->url().toString(), window->webFrame()->size(),
                              pictures.isEmpty() ? QString() : pictures + QStringLiteral("/01-rebar.png"));
    expectResultPage(result, {name, category, area, today}, keys, "rebar frame");
    if (!pictures.isEmpty())
        show(result.url, QSize(window->webFrame()->width(), result.contentsHeight), pictures + QStringLiteral("/01b-rebar-whole.png"));
    // One rule per column of each calculator's table: the decimals its most precise figure needs.
    QHash<int, QList<double>> perUnit, totals;
    for (const QJsonObject &e : elements) {
        perUnit[e.value("modelid").toInt()] << e.value("unitindex").toDouble();
        totals[e.value("modelid").toInt()] << e.value("measurevalue").toDouble();
    }
    for (const QJsonObject &e : elements) {
        const QString unit = e.value("unit").toString();
        const int model = e.value("modelid").toInt();
        // A diameter group reads as its bar's diameter.
        const QString name = (model == 4 ? QStringLiteral("Φ") : QString()) + e.value("elementname").toString();
        QStringList row{name, unit, fixed(e.value("unitindex").toDouble(), columnDecimals(perUnit.value(model))),
                        fixed(e.value("measurevalue").toDouble(), columnDecimals(totals.value(model)))};
        if (e.value("percent").toDouble() != 0)
            row << amount(e.value("percent").toDouble() * 100) + QLatin1Char('%');
        row << e.value("denominator").toString() + QLatin1Char(' ') + number(e.value("denominatorvalue").toDouble());
        EXPECT_TRUE(hasRow(result.rows, row)) << row.join('|').toStdString() << "\n" << result.rows.join('\n').toStdString();
    }
    // By hand from the sample's bars (count * single weight): the foundation floor's 720*23.118 +
    // 6000*1.234 + 1500*14.796 + 9000*0.79 + 3000*5.328 + 4000*3.702 = 84144.96 kg on its 1800.25
    // m2 is 46.7407 kg/m2; the project's 154699.36 kg on 3600.5 m2 is 42.9661 kg/m2, inside the
    // 30-70 of the stand-in's range, so no problem item; the 3000*5.328 + 2600*5.328 = 29836.8 kg
    // of 12 mm bars are 8.2868 kg/m2.
    // The weights' column carries two decimals throughout (54858.80, 30792.00). The member
    // categories' total is the whole of its table: 100.00%. The joints: one on each 25 mm column
    // bar (720 + 600 = 1,320) and each 20 mm beam bar (1,500 + 1,300 = 2,800), 1320 / 3600.5 =
    // 0.3666 and 2800 / 3600.5 = 0.7777 per m2.
    for (const QStringList &row : {QStringList{"基础层", "kg/m2", "46.7407", "84144.96", "基础层面积 1800.25"},
                                   QStringList{"钢筋总量", "kg/m2", "42.9661", "154699.36", "建筑面积 3600.5"},
                                   QStringList{"Φ12", "kg/m2", "8.2868", "29836.80", "建筑面积 3600.5"},
                                   QStringList{"梁钢筋", "kg/m2", "15.2364", "54858.80"},
                                   QStringList{"板钢筋", "kg/m2", "17.1043", "30792.00", "基础层面积 1800.25"},
                                   QStringList{"钢筋总量", "kg/m2", "42.9661", "154699.36", "100.00%", "建筑面积 3600.5"},
                                   QStringList{"柱钢筋接头", "个/m2", "0.3666", "1320", "建筑面积 3600.5"},
                                   QStringList{"梁钢筋接头", "个/m2", "0.7777", "2800", "建筑面积 3600.5"}})
        EXPECT_TRUE(hasRow(result.rows, row)) << row.join('|').toStdString() << "\n" << result.rows.join('\n').toStdString();
    EXPECT_TRUE(result.text.contains(QStringLiteral("钢筋明细指标")));
    EXPECT_FALSE(result.text.contains(QStringLiteral("kg/m2/m2"))) << result.text.toStdString();

    // Saved from the strip's button, the project is listed in 我的指标.
    clearModals();
    QTest::mouseClick(window->titleFrame()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, 30000));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
    clearModals();
    const Shown mine = show(personalRequest(standin), QSize(990, 431),
                            pictures.isEmpty() ? QString() : pictures + QStringLiteral("/02-my-indices.png"));
    EXPECT_TRUE(hasRow(mine.rows, {name, category, QStringLiteral("建筑面积 ") + area, today})) << mine.rows.join('\n').toStdString();
    EXPECT_EQ(leaks(mine.text, keys), QStringList());

    closeJob(window, false);
}

} // namespace

TEST(FlowsRebarServicePages, TheRebarFrameShowsTheNamedIndicesAndNoCodes)
{
    pagesOfTheSample(QString());
}

// The second job of a session starts with the category of the first pre-selected: it goes to the
// service as the category picked, not as another one of the same level-2 name.
TEST(FlowsRebarServicePages, ASecondJobOfTheSessionKeepsThePickedCategory)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    const SessionCategories session;
    QPointer<KMXSteelWidget> first, second;
    ASSERT_NO_FATAL_FAILURE(runJob(first, QStringLiteral("居住建筑")));
    EXPECT_EQ(uploadedCategory(standin, first->uuid()), QStringLiteral("居住建筑-住宅"));
    ASSERT_NO_FATAL_FAILURE(closeJob(first, true));

    ASSERT_NO_FATAL_FAILURE(runJob(second, QString()));
    const QString uuid = second->uuid();
    EXPECT_EQ(uploadedCategory(standin, uuid), QStringLiteral("居住建筑-住宅"));
    const Shown result = show(second->webFrame()->page()->mainFrame()->url().toString(), second->webFrame()->size());
    EXPECT_TRUE(result.text.contains(QStringLiteral("居住建筑-住宅"))) << result.text.toStdString();
    closeJob(second, true);
}

// Two runs of the sample: on the rebar frame every row that others are listed under is their sum
// (a floor's weights add to the total; figures per m2 only over one area), every name one
// figure, and the second run lists the first's rows in their order.
TEST(ParentsAreTheirChildren, TheRebarFrameOfTwoRuns)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    const SessionCategories session;
    QList<kpagecheck::Row> runs[2];
    for (QList<kpagecheck::Row> &run : runs) {
        QPointer<KMXSteelWidget> window;
        ASSERT_NO_FATAL_FAILURE(runJob(window, QStringLiteral("居住建筑")));
        const QString uuid = window->uuid();
        const Shown result = show(window->webFrame()->page()->mainFrame()->url().toString(), window->webFrame()->size());
        run = pageRows(result, uploaded(standin, uuid, "KRBProj").value(0).value("name").toString(), QStringLiteral("钢筋指标"));
        ASSERT_NO_FATAL_FAILURE(closeJob(window, true));
    }
    for (const QList<kpagecheck::Row> &run : runs) {
        ASSERT_GT(run.size(), 20);
        EXPECT_EQ(kpagecheck::parentFaults(run), QStringList());
        EXPECT_EQ(kpagecheck::nameFaults(run), QStringList());
    }
    EXPECT_EQ(kpagecheck::orderFaults(runs[0], runs[1]), QStringList());
}

TEST(FlowsRebarServicePagesScreens, TheRebarFrameForAPerson)
{
    kservicepages::walkOnDisplay(pagesOfTheSample);
}

} // namespace krebarservicepages_test

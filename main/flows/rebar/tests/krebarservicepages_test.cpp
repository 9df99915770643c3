// The service's pages of a rebar project as its user reads them: the shipped project.KRB run
// through the calculation page, the real extraction library and rebar adapter against the
// stand-in, then the rebar frame and 我的指标 shown in the program's web frame at the frame's own
// size. The figures expected are worked out here from the rows the library uploaded.
// `ctest -R FlowsRebarServicePagesScreens` also leaves the pictures in
// build/screens/FlowsRebarServicePagesScreens.
#include "kbyhand.h"
#include "kquantitytestsupport.h"
#include "kservicepagestestsupport.h"

#include "flows/rebar/kmxsteelconfirmframe.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "flows/widgets/kmxfacteditors.h"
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

// The building's area whole floor areas add to, as the page writes it: "3200.000m2".
QString figureOfTheFloors(const QStringList &areas)
{
    qint64 total = 0;
    for (const QString &a : areas)
        total += a.toLongLong();
    return kbyhand::rounded(QString::number(total), 3) + QStringLiteral("m2");
}

// The shipped project.KRB run through the calculation page to the rebar frame; its category 住宅
// picked under the level-1 category of that name, or, with an empty name, left as the page
// pre-selects it; the floors' areas typed over the check's, row by row, when given (the
// building's area is then their sum). With pictures, the confirmation page is pictured there
// before it goes on.
void runJob(QPointer<KMXSteelWidget> &window, const QString &level1, const QString &pictures = QString(),
            const QStringList &floorAreas = QStringList())
{
    window = qobject_cast<KMXSteelWidget *>(openThroughCalculationPage(true, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/project.KRB")));
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, ktest::kEventWaitMs));
    KMXSteelConfirmFrame *page = window->confirmFrame();
    if (!level1.isEmpty())
        Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅"), level1);
    else
        EXPECT_EQ(page->categoryFrame()->selectedText(), QStringLiteral("-住宅"));
    if (!floorAreas.isEmpty()) {
        ASSERT_EQ(page->buildingWidget()->rowCount(), floorAreas.size());
        KMXBuildingWidget *floors = page->buildingWidget();
        for (int row = 0; row < floorAreas.size(); ++row)
            floors->item(row, 2)->setText(floorAreas.at(row));
        // A click on the table, as the user's next one, sums the floors into the building's area.
        QTest::mouseClick(floors->viewport(), Qt::LeftButton, {}, floors->visualItemRect(floors->item(0, 1)).center());
        EXPECT_EQ(page->floorAreaFrame()->valueText(), figureOfTheFloors(floorAreas));
    }
    // The page with its 下一步 button in the flow's full blue, as it looks ready to go on.
    if (!pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/00-confirm.png"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("钢筋指标")); }, ktest::kEventWaitMs));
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
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, ktest::kEventWaitMs));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
    clearModals();
    const Shown mine = show(personalRequest(standin), QSize(990, 431),
                            pictures.isEmpty() ? QString() : pictures + QStringLiteral("/02-my-indices.png"));
    EXPECT_TRUE(hasRow(mine.rows, {name, category, QStringLiteral("建筑面积 ") + area, today})) << mine.rows.join('\n').toStdString();
    EXPECT_EQ(leaks(mine.text, keys), QStringList());

    closeJob(window, false);
}

// The sample with floor areas of 1280 m2 (基础层) and 1920 m2 (首层), 3200 m2 in all: five of its
// indices per m2 are then a half in the fifth place, and go up, on the rebar frame and in the
// upload (half to even on the binary quotient took four of them down). Each index by hand from
// the sample's bar weights (krbendtoend_test tells them) over the area, on integers.
void halvesOfTheSample(const QString &pictures)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    const SessionCategories session;
    QPointer<KMXSteelWidget> window;
    ASSERT_NO_FATAL_FAILURE(runJob(window, QStringLiteral("居住建筑"), pictures, {QStringLiteral("1280"), QStringLiteral("1920")}));
    const QString uuid = window->uuid();
    EXPECT_EQ(uploaded(standin, uuid, "KRBProjInfo").value(0).value("floorarea").toDouble(), 3200.0);

    const struct {
        int model;
        const char *code, *name, *weight, *area, *denominator;
    } indices[] = {
        {1, "001", "钢筋总量", "154699.36", "3200", "建筑面积"},     // 48.34355: 48.3436, not 48.3435
        {1, "001001", "柱钢筋", "44089.76", "3200", "建筑面积"},     // 13.77805: 13.7781, not 13.7780
        {1, "001002", "梁钢筋", "54858.80", "3200", "建筑面积"},     // 17.143375
        {1, "001003", "板钢筋", "55750.80", "3200", "建筑面积"},     // 17.422125
        {2, "001002", "基础层", "84144.96", "1280", "基础层面积"},   // 65.73825: 65.7383, not 65.7382
        {2, "001002001", "柱钢筋", "24048.96", "1280", "基础层面积"}, // 18.78825: 18.7883, not 18.7882
        {2, "001002002", "梁钢筋", "29304.00", "1280", "基础层面积"}, // 22.89375
        {2, "001002003", "板钢筋", "30792.00", "1280", "基础层面积"}, // 24.05625: 24.0563, not 24.0562
        {2, "001001", "首层", "70554.40", "1920", "首层面积"},        // 36.7470833...
        {2, "001", "钢筋总量", "154699.36", "3200", "总面积"},
        {3, "001", "钢筋总量", "154699.36", "3200", "建筑面积"},
        {4, "005", "25", "30515.76", "3200", "建筑面积"},             // 9.536175
    };
    const QList<QJsonObject> elements = uploaded(standin, uuid, "KRBProjElement");
    const Shown result = show(window->webFrame()->page()->mainFrame()->url().toString(), window->webFrame()->size(),
                              pictures.isEmpty() ? QString() : pictures + QStringLiteral("/01-rebar-halves.png"));
    if (!pictures.isEmpty())
        show(result.url, QSize(window->webFrame()->width(), result.contentsHeight), pictures + QStringLiteral("/01b-rebar-halves-whole.png"));
    for (const auto &x : indices) {
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(x.model).arg(QLatin1String(x.code), QString::fromUtf8(x.name)).toStdString());
        const QString byHand = kbyhand::quotient(QLatin1String(x.weight), QLatin1String(x.area), 4);
        // The upload the stand-in received holds the index as figured by hand.
        QJsonObject e;
        for (const QJsonObject &candidate : elements)
            if (candidate.value("modelid").toInt() == x.model && candidate.value("elementcode").toString() == QLatin1String(x.code))
                e = candidate;
        ASSERT_FALSE(e.isEmpty());
        EXPECT_EQ(e.value("elementname").toString(), QString::fromUtf8(x.name));
        EXPECT_EQ(kbyhand::rounded(e.value("unitindex").toDouble(), 4), byHand);
        EXPECT_EQ(kbyhand::rounded(e.value("measurevalue").toDouble(), 2), kbyhand::rounded(QLatin1String(x.weight), 2));
        // The rebar frame shows it so.
        const QString name = (x.model == 4 ? QStringLiteral("Φ") : QString()) + QString::fromUtf8(x.name);
        const QStringList row{name, QStringLiteral("kg/m2"), byHand, kbyhand::rounded(QLatin1String(x.weight), 2)};
        const QString over = QString::fromUtf8(x.denominator) + QLatin1Char(' ') + QLatin1String(x.area);
        EXPECT_TRUE(hasRow(result.rows, row + QStringList{over}) || hasRow(result.rows, row + QStringList{QStringLiteral("100.00%"), over}))
            << row.join('|').toStdString() << "|" << over.toStdString() << "\n" << result.rows.join('\n').toStdString();
    }
    closeJob(window, true);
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

TEST(FiguresShownOneWayEndToEnd, RebarIndicesAtAHalfGoAwayFromZeroOnTheFrameAndInTheUpload)
{
    halvesOfTheSample(QString());
}

TEST(FiguresShownOneWayRebarScreens, RebarIndicesAtAHalfForAPerson)
{
    kservicepages::walkOnDisplay(halvesOfTheSample);
}

} // namespace krebarservicepages_test

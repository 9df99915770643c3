// The service's pages of a civil-works project as its user reads them: the shipped civil.KVQ9
// run through the calculation page, the real extraction library and civil adapters against the
// stand-in, then the result page and 我的指标 shown in the program's web frame at the frame's
// own size. The figures expected are worked out here from the rows the library uploaded.
// `ctest -R FlowsCivilServicePagesScreens` also leaves the pictures in
// build/screens/FlowsCivilServicePagesScreens.
#include "kquantitytestsupport.h"
#include "kservicepagestestsupport.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/valuation/kmxprotyframes.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QWebFrame>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcivilservicepages_test {

using namespace kqtytest;
using namespace kservicepages;

namespace {

// The shipped civil.KVQ9 through the calculation page to its result page, against the service
// given; the window is left on the page.
void runCivil(QPointer<KMXCaluaWidget> &window)
{
    g_mapProjCategoryLevel2.insert(QStringLiteral("10100101"), QStringLiteral("住宅楼"));
    g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
    window = qobject_cast<KMXCaluaWidget *>(openThroughCalculationPage(false, QStringLiteral(KMX_EXTRACTOR_FIXTURES "/civil.KVQ9")));
    ASSERT_TRUE(window);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 1; }, ktest::kEventWaitMs));
    KMXCalConfirmFrame *page = window->confirmFrame();
    Q_EMIT g_pNoticeBoard->sig_selectProName(page->categoryFrame()->id(), QStringLiteral("住宅楼"), QStringLiteral("居住建筑"));
    QTest::mouseClick(page->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return window && window->currentPage() == 2; }, 120000)) << boxText(lastBox());
    ASSERT_TRUE(spinUntil([&] { return window->webFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("土建指标")); }, ktest::kEventWaitMs));
}

void pagesOfTheSample(const QString &pictures)
{
    ensureApp();
    KWebServiceStandin standin;
    // The stand-in's own replies, as make run serves them to the demonstration.
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    QPointer<KMXCaluaWidget> window;
    ASSERT_NO_FATAL_FAILURE(runCivil(window));
    const QString uuid = window->uuid();

    // What the library uploaded for the project.
    const QJsonObject head = uploaded(standin, uuid, "tb_qtyproj").value(0);
    const QList<QJsonObject> quantities = uploaded(standin, uuid, "tb_projqtyelement");
    const QList<QJsonObject> parts = uploaded(standin, uuid, "tb_sctqtyelement");
    const QList<QJsonObject> cells = uploaded(standin, uuid, "tb_pivottablecell");
    ASSERT_FALSE(quantities.isEmpty());
    ASSERT_FALSE(cells.isEmpty());
    const QStringList keys = uploadedKeys(standin, uuid);
    const QHash<QString, QString> categories = categoryNames();
    const QString name = head.value("description").toString();
    const QString category = categories.value(head.value("categorycode1").toString()) + QLatin1Char('-') +
                             categories.value(head.value("categorycode2").toString());
    EXPECT_EQ(category, QStringLiteral("居住建筑-住宅"));
    const QString area = number(head.value("projectsize").toDouble()) + QStringLiteral(" m2");
    // The extraction writes yyyy-M-d H:mm:ss; the pages show the day as yyyy-MM-dd.
    const QDate made = QDate::fromString(head.value("createdate").toString().section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    ASSERT_TRUE(made.isValid()) << head.value("createdate").toString().toStdString();
    const QString date = QStringLiteral("%1-%2-%3").arg(made.year()).arg(made.month(), 2, 10, QLatin1Char('0')).arg(made.day(), 2, 10, QLatin1Char('0'));

    const Shown result = show(window->webFrame()->page()->mainFrame()->url().toString(), window->webFrame()->size(),
                              pictures.isEmpty() ? QString() : pictures + QStringLiteral("/01-civil-works.png"));
    expectResultPage(result, {name, category, area, date}, keys, "civil works");
    if (!pictures.isEmpty())
        show(result.url, QSize(window->webFrame()->width(), result.contentsHeight), pictures + QStringLiteral("/01b-civil-works-whole.png"));
    // A dimension reads as its value: "楼层名称:基础层" is the floor 基础层.
    const auto labelOf = [](const QJsonObject &q) {
        QString label = q.value("qtyelementname").toString();
        const QString dim = q.value("otherdim").toString();
        if (!dim.isEmpty())
            label += QStringLiteral("（") + dim.mid(dim.indexOf(QLatin1Char(':')) + 1) + QStringLiteral("）");
        return label;
    };
    EXPECT_FALSE(result.text.contains(QStringLiteral("楼层名称"))) << result.text.toStdString();
    // One rule per column: each figure with the decimals the column's most precise one needs.
    QList<double> perUnit, totals;
    for (const QJsonObject &q : quantities) {
        perUnit << q.value("unitqty").toDouble();
        totals << q.value("measurevalue").toDouble();
    }
    const int perDecimals = columnDecimals(perUnit), totalDecimals = columnDecimals(totals);
    for (const QJsonObject &q : quantities) {
        const QString unit = q.value("unit").toString();
        const QString label = labelOf(q);
        QStringList row{label, unit, fixed(q.value("unitqty").toDouble(), perDecimals), fixed(q.value("measurevalue").toDouble(), totalDecimals)};
        if (q.value("percent").toDouble() != 0)
            row << amount(q.value("percent").toDouble() * 100) + QLatin1Char('%');
        row << q.value("denominator").toString() + QLatin1Char(' ') + number(q.value("denominatorvalue").toDouble());
        EXPECT_TRUE(hasRow(result.rows, row)) << row.join('|').toStdString() << "\n" << result.rows.join('\n').toStdString();
    }
    // An index whose code extends another's is a part of it: the page shows both in one unit, so
    // that its share is a part of the whole.
    const auto unitShown = [&](const QJsonObject &q) {
        for (const QString &row : result.rows)
            if (row.section(QLatin1Char('|'), 0, 0) == labelOf(q))
                return row.section(QLatin1Char('|'), 1, 1);
        return QStringLiteral("(not shown)");
    };
    int children = 0;
    for (const QJsonObject &child : quantities)
        for (const QJsonObject &parent : quantities) {
            const QString code = child.value("qtyelementcode").toString(), of = parent.value("qtyelementcode").toString();
            if (child.value("qtymodelid") != parent.value("qtymodelid") || code.size() <= of.size() || !code.startsWith(of))
                continue;
            ++children;
            EXPECT_EQ(unitShown(child), child.value("unit").toString()) << code.toStdString();
            EXPECT_EQ(unitShown(child), unitShown(parent)) << code.toStdString() << " under " << of.toStdString();
        }
    EXPECT_EQ(children, 1);
    // By hand, from the sample's quantities and the confirmed areas (floors 600 + 600 + 900 + 900
    // = 3,000 m2, the first floor 900 m2): concrete is the raft's 480 m3, the basement's column,
    // beam and slab 36 + 54 + 120 = 210 m3 and the two floors' 54 + 81 + 120 = 255 m3 each, 1200
    // m3 in all, 1200 / 3000 = 0.4 m3/m2; of it the foundation floor's raft, 480 / 3000 = 0.16
    // m3/m2 and 480 / 1200 = 40% of its parent; masonry the brick inner wall of 二层 copied into
    // its two rooms, 150 + 210 = 360 m3, 360 / 3000 = 0.12 m3/m2; the first floor's wall area the
    // outer wall's 1000 m2 and the 80 m2 the column gives its host wall, 1080 m2, 1080 / 900 = 1.2
    // m2/m2, an index of its own. Concrete lies inside the reference range 0.3～0.6, so no problem
    // is listed.
    struct Index {
        const char *code, *label, *unit;
        double quantity, perUnit, denominator, share;
        const char *shown[7];
    };
    const Index byHand[] = {
        // The per-unit column's most precise figures need two decimals: 0.4 shows as 0.40.
        {"01", "混凝土", "m3/m2", 1200, 0.4, 3000, 1, {"混凝土", "m3/m2", "0.40", "1200", "100.00%", "建筑面积 3000"}},
        {"0101", "基础混凝土", "m3/m2", 480, 0.16, 3000, 0.4,
         {"基础混凝土（基础层）", "m3/m2", "0.16", "480", "40.00%", "建筑面积 3000"}},
        // Masonry of 二层 is masonry: the range 0.1～0.3 m3/m2 shows beside it (0.12 inside).
        {"02", "砌体", "m3/m2", 360, 0.12, 3000, 1,
         {"砌体（二层）", "m3/m2", "0.12", "360", "100.00%", "建筑面积 3000", "0.1～0.3"}},
        {"03", "首层墙面积", "m2/m2", 1080, 1.2, 900, 1,
         {"首层墙面积（首层）", "m2/m2", "1.20", "1080", "100.00%", "首层建筑面积 900"}},
    };
    ASSERT_EQ(quantities.size(), int(std::size(byHand)));
    for (const Index &want : byHand) {
        const auto got = std::find_if(quantities.begin(), quantities.end(), [&](const QJsonObject &q) {
            return q.value("qtyelementcode").toString() == QLatin1String(want.code);
        });
        ASSERT_NE(got, quantities.end()) << want.code;
        EXPECT_EQ(got->value("qtyelementname").toString(), QString::fromUtf8(want.label)) << want.code;
        EXPECT_EQ(got->value("unit").toString(), QString::fromUtf8(want.unit)) << want.code;
        EXPECT_NEAR(got->value("measurevalue").toDouble(), want.quantity, 1e-9) << want.code;
        EXPECT_NEAR(got->value("unitqty").toDouble(), want.perUnit, 1e-9) << want.code;
        EXPECT_NEAR(got->value("denominatorvalue").toDouble(), want.denominator, 1e-9) << want.code;
        EXPECT_NEAR(got->value("percent").toDouble(), want.share, 1e-9) << want.code;
        QStringList shown;
        for (const char *cell : want.shown)
            if (cell)
                shown << QString::fromUtf8(cell);
        EXPECT_TRUE(hasRow(result.rows, shown)) << shown.join('|').toStdString() << "\n" << result.rows.join('\n').toStdString();
    }
    // The columns' concrete in the structure's parts: 36 + 54 + 54 = 144 m3, 144 / 3000 = 0.048
    // m3/m2.
    EXPECT_TRUE(hasRow(result.rows, {"柱混凝土", "m3/m2", "0.048", "144"})) << result.rows.join('\n').toStdString();
    // The floor table: concrete per floor over its area, 480 / 600 = 0.8, 210 / 600 = 0.35, 255 /
    // 900 = 0.2833; wall area 1080 / 900 = 1.2 and 1800 / 900 = 2; whole quantities without
    // decimals, each content column with those its most precise figure needs.
    const char *floors[][6] = {{"基础层", "480", "-", "600", "0.8000", "-"},
                               {"地下一层", "210", "-", "600", "0.3500", "-"},
                               {"首层", "255", "1080", "900", "0.2833", "1.2"},
                               {"二层", "255", "1800", "900", "0.2833", "2.0"}};
    for (const auto &floor : floors) {
        QStringList shown;
        for (const char *cell : floor)
            shown << QString::fromUtf8(cell);
        EXPECT_TRUE(hasRow(result.rows, shown)) << shown.join('|').toStdString() << "\n" << result.rows.join('\n').toStdString();
    }
    // The concrete row carries its reference range unflagged, and the page lists no problem index.
    EXPECT_TRUE(hasRow(result.rows, {"混凝土", "m3/m2", "0.40", "1200", "100.00%", "建筑面积 3000", "0.3～0.6"}))
        << result.rows.join('\n').toStdString();
    EXPECT_FALSE(result.text.contains(QStringLiteral("单方指标应在"))) << result.text.toStdString();
    QList<double> partPerUnit, partTotals;
    for (const QJsonObject &p : parts)
        if (p.contains("concreteunitqty")) {
            partPerUnit << p.value("concreteunitqty").toDouble();
            partTotals << p.value("concretequantity").toDouble();
        }
    for (const QJsonObject &p : parts)
        if (p.contains("concreteunitqty"))
            EXPECT_TRUE(hasRow(result.rows, {p.value("qtyelementname").toString() + QStringLiteral("混凝土"), p.value("unit").toString(),
                                             fixed(p.value("concreteunitqty").toDouble(), columnDecimals(partPerUnit)),
                                             fixed(p.value("concretequantity").toDouble(), columnDecimals(partTotals))}));
    // The floor table: its first row the headings, every other row's figures as uploaded, each
    // column with one number of decimals.
    QMap<int, QMap<int, QString>> grid;
    for (const QJsonObject &c : cells)
        grid[c.value("row").toInt()][c.value("col").toInt()] = c.value("value").toString();
    ASSERT_FALSE(grid.isEmpty());
    EXPECT_TRUE(hasRow(result.rows, grid.first().values())) << grid.first().values().join('|').toStdString();
    QMap<int, QList<double>> columns;
    for (auto r = std::next(grid.begin()); r != grid.end(); ++r)
        for (auto c = std::next(r.value().begin()); c != r.value().end(); ++c) {
            bool isNumber = false;
            const double v = c.value().toDouble(&isNumber);
            if (isNumber)
                columns[c.key()] << v;
        }
    for (auto r = std::next(grid.begin()); r != grid.end(); ++r) {
        QStringList shown{r.value().first()};
        for (auto c = std::next(r.value().begin()); c != r.value().end(); ++c) {
            bool isNumber = false;
            const double v = c.value().toDouble(&isNumber);
            shown << (isNumber ? fixed(v, columnDecimals(columns.value(c.key()))) : c.value());
        }
        EXPECT_TRUE(hasRow(result.rows, shown)) << shown.join('|').toStdString();
    }

    // Saved from the strip's button, the project is listed in 我的指标 with its key index.
    clearModals();
    QTest::mouseClick(window->titleFrame()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, ktest::kEventWaitMs));
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});
    clearModals();
    const Shown mine = show(personalRequest(standin), QSize(990, 431),
                            pictures.isEmpty() ? QString() : pictures + QStringLiteral("/02-my-indices.png"));
    EXPECT_TRUE(hasRow(mine.rows, {name, category, QStringLiteral("建筑面积 ") + area, date})) << mine.rows.join('\n').toStdString();
    const QJsonObject first = quantities.first();
    EXPECT_TRUE(mine.text.contains(first.value("qtyelementname").toString() + QLatin1Char(' ') + fixed(first.value("unitqty").toDouble(), perDecimals) +
                                   QLatin1Char(' ') + first.value("unit").toString()))
        << mine.text.toStdString();
    EXPECT_EQ(leaks(mine.text, keys), QStringList());

    // A project with nothing uploaded gets a page saying so.
    const Shown none = show(standin.productUrl() + "qty/proj-examine!toProjExamineForClient2.do?qtyprojid=no-such-project", window->webFrame()->size());
    EXPECT_TRUE(none.text.contains(QStringLiteral("还没有收到这个工程的指标数据")));

    closeJob(window, false);
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
}

} // namespace

TEST(FlowsCivilServicePages, TheResultPageShowsTheNamedQuantitiesAndNoCodes)
{
    pagesOfTheSample(QString());
}

// Two runs of the sample: on the civil page every row that others are listed under is their sum
// (concrete's 1200 m3 is the raft's 480 and the rest's 720), every name one figure, and the
// second run lists the first's rows in their order.
TEST(ParentsAreTheirChildren, TheCivilPageOfTwoRuns)
{
    ensureApp();
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(startAndLogIn(standin));
    g_pUserInfo->m_bAutoSave = false;
    QList<kpagecheck::Row> runs[2];
    for (QList<kpagecheck::Row> &run : runs) {
        QPointer<KMXCaluaWidget> window;
        ASSERT_NO_FATAL_FAILURE(runCivil(window));
        const QString uuid = window->uuid();
        const Shown result = show(window->webFrame()->page()->mainFrame()->url().toString(), window->webFrame()->size());
        run = pageRows(result, uploaded(standin, uuid, "tb_qtyproj").value(0).value("description").toString(), QStringLiteral("土建指标"));
        // By hand: the rest of concrete, 1200 - 480 = 720 m3, 720 / 3000 = 0.24 m3/m2, 60% of it.
        EXPECT_TRUE(hasRow(result.rows, {"其他混凝土", "m3/m2", "0.24", "720", "60.00%", "建筑面积 3000"})) << result.rows.join('\n').toStdString();
        // Saved first, the window closes without asking.
        ASSERT_NO_FATAL_FAILURE(closeJob(window, true));
    }
    g_mapProjCategoryLevel1.clear();
    g_mapProjCategoryLevel2.clear();
    for (const QList<kpagecheck::Row> &run : runs) {
        ASSERT_GT(run.size(), 5);
        EXPECT_EQ(kpagecheck::parentFaults(run), QStringList());
        EXPECT_EQ(kpagecheck::nameFaults(run), QStringList());
    }
    EXPECT_EQ(kpagecheck::orderFaults(runs[0], runs[1]), QStringList());
}

TEST(FlowsCivilServicePagesScreens, TheResultPageForAPerson)
{
    kservicepages::walkOnDisplay(pagesOfTheSample);
}

} // namespace kcivilservicepages_test

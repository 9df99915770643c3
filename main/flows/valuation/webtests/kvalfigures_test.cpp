// Figures at half a cent, as a pricing user meets them: halfcents.KCE5 (sample.KCE5 with unit B's
// bills 挖一般土方 1.5 m3 at 12.35 and 砖基础 3.3 m3 at 0.15) run through the real flow window and
// pricing job against the stand-in over a typed 43.6 m2, then the upload the stand-in received,
// the pages in the program's web frame and the exported workbook read by openpyxl. Every figure
// is worked out by hand here. `ctest -R 'FiguresShownOneWayScreens|CheckScoreAsByHandScreens'` also
// leaves pictures of the pages in build/screens/.
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "kmxclicklabel.h"
#include "kbyhand.h"
#include "kservicepagestestsupport.h"
#include "ktestsupport.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalfigures_test {

using namespace kservicepages;

// Every non-empty cell of a workbook's first sheet as a spreadsheet shows it, one row a line,
// cells joined by "|": a number cell keeps its value, and is shown by its number format as the
// spreadsheet does (the value to 15 significant digits, then rounded half away from zero to the
// format's decimals; a per-cent format shows a hundred times the value).
QStringList bookAsShown(const QByteArray &xlsx)
{
    return ktest::pythonOverFile(
        xlsx, QStringLiteral("import sys, re, openpyxl\n"
                             "from decimal import Decimal, ROUND_HALF_UP\n"
                             "def shown(v, f):\n"
                             "    m = re.fullmatch(r'0(?:\\.(0+))?(%?)', f)\n"
                             "    if not m: return 'general:%r' % v\n"
                             "    d = Decimal('%.15g' % v) * (100 if m.group(2) else 1)\n"
                             "    places = len(m.group(1) or '')\n"
                             "    return str(d.quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP)) + m.group(2)\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                             "for row in ws.iter_rows():\n"
                             "    cells = [shown(c.value, c.number_format) if isinstance(c.value, (int, float)) else str(c.value)\n"
                             "             for c in row if c.value is not None]\n"
                             "    if cells: print('|'.join(cells))\n"));
}

QJsonObject billOf(const QList<QJsonObject> &bills, const char *description, double quantity)
{
    for (const QJsonObject &b : bills)
        if (b.value("description").toString() == QString::fromUtf8(description) && b.value("quantity").toDouble() == quantity)
            return b;
    return {};
}

// By hand: 1.5 x 12.35 = 18.525, half a cent, 18.53; 3.3 x 0.15 = 0.495, 0.50. Unit B's
// earthworks are its one bill coded 0101, 18.53 over 43.6 m2 = 0.425 元/m2 exactly, 0.43.
void halfCentsEverywhere(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));

    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection openConnection = kvalweb::openSample(opener, window, QStringLiteral("halfcents.KCE5"));
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->treePage(); }));
    ASSERT_NO_FATAL_FAILURE(kvalweb::tickBothUnits(window.get()));
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->confirmPage(); }));
    kvalweb::confirmWithArea(window.get(), QStringLiteral("43.6"));
    ASSERT_TRUE(ktest::waitFor([&] { return window->resultsShown(); }));
    auto picture = [&](const char *name) { return pictures.isEmpty() ? QString() : pictures + QLatin1Char('/') + QLatin1String(name); };

    // The upload the stand-in received: the amounts as the engine stored them.
    const QList<QJsonObject> bills = uploaded(standin, uuid, "user_kcebqitem");
    const QJsonObject earth = billOf(bills, "挖一般土方", 1.5), brick = billOf(bills, "砖基础", 3.3);
    EXPECT_EQ(earth.value("rate").toDouble(), 12.35);
    EXPECT_EQ(earth.value("amount").toDouble(), 18.53);
    EXPECT_EQ(brick.value("rate").toDouble(), 0.15);
    EXPECT_EQ(brick.value("amount").toDouble(), 0.50);

    // The unit-price check the window shows: both bills at their rounded amounts.
    window->slot_setResultType(uuid, 1);
    const Shown check = show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size(),
                             picture("01-unit-price-check.png"));
    EXPECT_TRUE(hasRow(check.rows, {"010101001001", "挖一般土方", "m3", "1.5", "12.35", "18.53"})) << check.rows.join('\n').toStdString();
    EXPECT_TRUE(hasRow(check.rows, {"010401001001", "砖基础", "m3", "3.3", "0.15", "0.50"})) << check.rows.join('\n').toStdString();

    // The index results: the computed half goes up.
    window->slot_setResultType(uuid, 2);
    ASSERT_TRUE(ktest::waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }));
    const Shown results = show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size(),
                               picture("02-index-results.png"));
    EXPECT_TRUE(hasRow(results.rows, {"土石方工程", "元/m2", "0.43", "18.53"})) << results.rows.join('\n').toStdString();
    if (!pictures.isEmpty())
        show(results.url, QSize(window->secondWebFrame()->width(), results.contentsHeight), picture("02b-index-results-whole.png"));

    // The exported check report, as a spreadsheet shows its cells.
    const QStringList book = bookAsShown(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid));
    EXPECT_TRUE(hasRow(book, {"010101001001", "挖一般土方", "m3", "1.5", "12.35", "18.53"})) << book.join('\n').toStdString();
    EXPECT_TRUE(hasRow(book, {"010401001001", "砖基础", "m3", "3.3", "0.15", "0.50"})) << book.join('\n').toStdString();
    EXPECT_TRUE(hasRow(book, {"土石方工程", "元/m2", "0.43", "18.53"})) << book.join('\n').toStdString();

    // Closing the unsaved result asks whether to save: not this time.
    QObject::disconnect(openConnection);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

// The unit-price check's score at an exact half, as a pricing user meets it: halfscore.KCE5
// (kpricingfixtures.h) through the flow window, the score on the check page in the program's web
// frame, on the window's card and in the exported report. By hand, in cents: checked 85,000,000 +
// 2,000,180 + 3,383,007,020 + 10,000,000 = 3,480,007,200, with a problem 10,000,000 +
// 3,383,007,020 = 3,393,007,020; 100 x 87,000,180 / 3,480,007,200 = 2.5 points exactly, 3 (the
// binary quotient gave 2.499999999999991, and 2).
void scoreAtAHalf(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));

    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection openConnection = kvalweb::openSample(opener, window, QStringLiteral("halfscore.KCE5"));
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->treePage(); }));
    ASSERT_NO_FATAL_FAILURE(kvalweb::tickBothUnits(window.get()));
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->confirmPage(); }));
    kvalweb::confirmWithArea(window.get(), QStringLiteral("1200"));
    ASSERT_TRUE(ktest::waitFor([&] { return window->resultsShown(); }));

    const qint64 checked = 85000000 + 2000180 + 3383007020 + 10000000, problems = 10000000 + 3383007020;
    const QString score = kbyhand::ratio(false, 100 * (checked - problems), checked, 0);
    EXPECT_EQ(score, QStringLiteral("3"));

    // The bills the stand-in received: the two of unit B, one of them supplementary.
    const QList<QJsonObject> bills = uploaded(standin, uuid, "user_kcebqitem");
    EXPECT_EQ(billOf(bills, "挖一般土方", 20).value("amount").toDouble(), 20001.80);
    EXPECT_EQ(billOf(bills, "砖基础", 2).value("amount").toDouble(), 33830070.20);

    window->slot_setResultType(uuid, 1);
    const Shown check = show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size(),
                             pictures.isEmpty() ? QString() : pictures + QStringLiteral("/03-unit-price-check-half-score.png"));
    EXPECT_TRUE(check.text.contains(QStringLiteral("体检得分") + score + QStringLiteral("分"))) << check.text.toStdString();
    EXPECT_TRUE(check.text.contains(QStringLiteral("发现清单组价问题2项"))) << check.text.toStdString();
    // The window's card, from the score the program asked the service for.
    EXPECT_TRUE(ktest::waitFor([&] { return window->resultPage()->m_checkNumLabel->text() == score; }))
        << window->resultPage()->m_checkNumLabel->text().toStdString();
    if (!pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/04-window-half-score.png"));
    const QStringList book = bookAsShown(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid));
    EXPECT_TRUE(hasRow(book, {"体检得分", score, "分"})) << book.join('\n').toStdString();

    QObject::disconnect(openConnection);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

TEST(FiguresShownOneWayEndToEnd, HalfCentBillsShowOneFigureInTheUploadOnThePagesAndInTheWorkbook)
{
    halfCentsEverywhere(QString());
}

TEST(FiguresShownOneWayScreens, HalfCentBillsForAPerson)
{
    walkOnDisplay(halfCentsEverywhere);
}

TEST(CheckScoreAsByHandEndToEnd, TheScoreAtAnExactHalfGoesUpOnTheCheckPageTheCardAndTheWorkbook)
{
    scoreAtAHalf(QString());
}

TEST(CheckScoreAsByHandScreens, TheScoreAtAnExactHalfForAPerson)
{
    walkOnDisplay(scoreAtAHalf);
}

} // namespace kvalfigures_test

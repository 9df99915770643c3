// The service's pages of a pricing project as its user reads them: sample.KCE5 run through the real
// flow window and pricing job against the stand-in, then every page the window and the main
// window load shown in the program's web frame at the frame's own size. The figures expected are
// worked out here from the rows the job uploaded. `ctest -R FlowsPricingServicePagesScreens` also
// leaves a picture of every page in build/screens/FlowsPricingServicePagesScreens.
#include "flows/kopenprojfile.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "kmxclicklabel.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kpricingfixtures.h"
#include "kservicepagestestsupport.h"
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
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalservicepages_test {

using namespace kservicepages;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs) { return ktest::waitFor(done, ms); }

// A quantity index that only titles others (the calculation gives such a parent 0).
bool isQuantityTitle(const QJsonObject &r, const QList<QJsonObject> &indices)
{
    if (r.value("modeltype").toInt() != 2 || r.value("measurevalue").toDouble() != 0)
        return false;
    const QString code = r.value("pbselementcode").toString();
    return std::any_of(indices.begin(), indices.end(), [&](const QJsonObject &o) {
        const QString other = o.value("pbselementcode").toString();
        return o.value("modeltype").toInt() == 2 && other.size() > code.size() && other.startsWith(code);
    });
}

// A number as a workbook cell of a column whose figures all carry the decimals this one needs:
// the figure itself, shown with the decimals of its text.
QString bookFigure(double value)
{
    const QString shown = number(value);
    const int dot = shown.indexOf(QLatin1Char('.'));
    return bookNumber(value, dot < 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(shown.size() - dot - 1, QLatin1Char('0')));
}

// Every page the window and the main window load, at the frame's own size: named indices, no
// codes, the figures the job uploaded.
void everyPage(KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid, const QString &pictures)
{
    // What the job uploaded for the project.
    const QJsonObject head = uploaded(standin, uuid, "tb_mcisingleproj").value(0);
    const QList<QJsonObject> indices = uploaded(standin, uuid, "tb_mciprojpbselement");
    const QList<QJsonObject> bills = uploaded(standin, uuid, "user_kcebqitem");
    const QList<QJsonObject> measures = uploaded(standin, uuid, "kmxcsxmitem");
    ASSERT_FALSE(indices.isEmpty());
    ASSERT_FALSE(bills.isEmpty());
    const QStringList keys = uploadedKeys(standin, uuid);
    const QHash<QString, QString> categories = categoryNames();
    const QString name = head.value("name").toString();
    const QString category = categories.value(head.value("categorycode1").toString()) + QLatin1Char('-') +
                             categories.value(head.value("categorycode2").toString());
    EXPECT_EQ(category, QStringLiteral("居住建筑-住宅"));
    const QString areaText = number(head.value("floorarea").toDouble()) + QLatin1Char(' ') + head.value("denominatorunit").toString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto picture = [&](const char *file) { return pictures.isEmpty() ? QString() : pictures + QLatin1Char('/') + QLatin1String(file); };
    auto checkPage = [&](const Shown &page, const char *what) {
        expectResultPage(page, {name, category, areaText, today}, keys, what);
    };

    // The index results (the third card), at the size of the window's second frame.
    window->slot_setResultType(uuid, 2);
    ASSERT_TRUE(waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }));
    const Shown results = show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size(),
                               picture("01-index-results.png"));
    checkPage(results, "index results");
    // The whole page at the frame's width, for a person to read every group.
    if (!pictures.isEmpty())
        show(results.url, QSize(window->secondWebFrame()->width(), results.contentsHeight), picture("01b-index-results-whole.png"));
    for (const QJsonObject &r : indices) {
        const QString unit = r.value("unit").toString();
        // The quantity group's title carries no figure of its own (the pages-agree test).
        if (isQuantityTitle(r, indices))
            continue;
        EXPECT_TRUE(hasRow(results.rows, {r.value("pbselementname").toString(), unit, figure(r.value("unitindex").toDouble(), unit),
                                          figure(r.value("measurevalue").toDouble(), unit)}))
            << r.value("pbselementname").toString().toStdString() << " " << r.value("modeltype").toInt();
    }
    // By hand: the single project's cost 1,500,000 元 over 1,200 m2 is 1250.00 元/m2, a third of it
    // (500,000 元) earthworks: 416.67 元/m2 at 33.33%.
    EXPECT_TRUE(hasRow(results.rows, {"工程造价", "元/m2", "1250.00", "1500000.00"}));
    EXPECT_TRUE(hasRow(results.rows, {"土石方工程", "元/m2", "416.67", "500000.00", "33.33%", "建筑面积 1200"}));
    EXPECT_TRUE(results.text.contains(QStringLiteral("单项工程造价指标")));
    EXPECT_TRUE(results.text.contains(QStringLiteral("单位工程分部分项指标")));

    // The problem items (the first card): the check's count, and the indices that left their range.
    window->slot_setResultType(uuid, 0);
    const Shown problems = show(standin.productUrl() + "mci/mci-review!reExamine.do?tenantid=t-2001&mcisingleprojid=" + uuid,
                                window->firstWebFrame()->size(), picture("02-problem-items.png"));
    checkPage(problems, "problem items");
    EXPECT_TRUE(problems.text.contains(QStringLiteral("复核发现问题指标2项"))) << problems.text.toStdString();
    // 1250.00 元/m2 lies below the range 1500–3500 the stand-in checks a building's cost against.
    EXPECT_TRUE(hasRow(problems.rows, {"单项工程造价指标", "工程造价", "元/m2", "1250.00", "1500.00～3500.00",
                                       "单方指标应在 1500.00～3500.00 元/m2 之间，本工程低于下限"}))
        << problems.rows.join('\n').toStdString();
    // The project's earthworks, 500,000 元 over 1,200 m2 = 416.67 元/m2, lie above the range's 300.
    EXPECT_TRUE(hasRow(problems.rows, {"单项工程造价指标", "工程造价 / 土石方工程", "416.67", "50.00～300.00"}))
        << problems.rows.join('\n').toStdString();

    // The unit-price check (the second card): its score and the bill and measure items it read.
    window->slot_setResultType(uuid, 1);
    const Shown check = show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size(),
                             picture("03-unit-price-check.png"));
    checkPage(check, "unit-price check");
    if (!pictures.isEmpty())
        show(check.url, QSize(window->tradeListView()->width(), check.contentsHeight), picture("03b-unit-price-check-whole.png"));
    // The check's score: the share of the checked 1,500,000 元 without a problem (the pages-agree test).
    EXPECT_TRUE(check.text.contains(QStringLiteral("体检得分93分"))) << check.text.toStdString();
    for (const QJsonObject &b : bills)
        EXPECT_TRUE(hasRow(check.rows, {b.value("code").toString(), b.value("description").toString(), b.value("unit").toString(),
                                        number(b.value("quantity").toDouble()), amount(b.value("rate").toDouble()),
                                        amount(b.value("amount").toDouble())}))
            << check.rows.join('\n').toStdString()
            << b.value("description").toString().toStdString();
    for (const QJsonObject &m : measures)
        if (!m.value("code").toString().isEmpty())
            EXPECT_TRUE(hasRow(check.rows, {m.value("code").toString(), m.value("description").toString(), m.value("unit").toString(),
                                            number(m.value("quantity").toDouble()), amount(m.value("amount").toDouble())}))
                << m.value("description").toString().toStdString();

    // The exported check report: the same headings, figures and number formats, read by openpyxl.
    const QStringList book = workbookRows(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid));
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(book.first(), name + QStringLiteral(" 综合单价体检报告"));
    EXPECT_TRUE(hasRow(book, {"工程名称", "工程类别", "建筑面积", "日期"})) << book.join('\n').toStdString();
    EXPECT_TRUE(hasRow(book, {name, category, areaText, today}));
    EXPECT_TRUE(hasRow(book, {"项目编码", "项目名称", "项目特征", "单位", "工程量", "综合单价", "合价"}));
    EXPECT_TRUE(hasRow(book, {"指标名称", "单位", "单方指标", "合计"}));
    for (const QJsonObject &b : bills)
        EXPECT_TRUE(hasRow(book, {b.value("code").toString(), b.value("description").toString(), b.value("unit").toString(),
                                  bookFigure(b.value("quantity").toDouble()),
                                  bookNumber(b.value("rate").toDouble(), "0.00"), bookNumber(b.value("amount").toDouble(), "0.00")}))
            << b.value("description").toString().toStdString();
    for (const QJsonObject &r : indices) {
        const QString unit = r.value("unit").toString();
        const bool money = unit.startsWith(QStringLiteral("元"));
        auto cell = [&](double v) { return money ? bookNumber(v, "0.00") : bookFigure(v); };
        if (isQuantityTitle(r, indices))
            continue;
        EXPECT_TRUE(hasRow(book, {r.value("pbselementname").toString(), unit, cell(r.value("unitindex").toDouble()),
                                  cell(r.value("measurevalue").toDouble())}))
            << r.value("pbselementname").toString().toStdString();
    }
    EXPECT_TRUE(hasRow(book, {"土石方工程", "元/m2", bookNumber(500000.0 / 1200, "0.00"), bookNumber(500000, "0.00"),
                              bookNumber(1.0 / 3, "0.00%")}));

    // The save dialog, in its narrow frame below the program's own title strip; saving puts the
    // project into the index library.
    QTest::mouseClick(window->resultTitle()->m_saveBtn, Qt::LeftButton);
    ASSERT_TRUE(window->saveDialog());
    WebFrame *saveFrame = window->saveDialog()->m_webFrame;
    ASSERT_TRUE(waitFor([&] { return saveFrame->page()->mainFrame()->toHtml().contains(QStringLiteral("saveMciOk1")); }));
    const Shown save = show(saveFrame->page()->mainFrame()->url().toString(), saveFrame->size(), picture("04-save-dialog.png"));
    checkPage(save, "save dialog");
    EXPECT_TRUE(save.text.contains(QStringLiteral("保存到我的指标库")));
    EXPECT_TRUE(save.text.contains(QStringLiteral("工程造价 1250.00 元/m2")));
    // The heading starts below the strip the program lays over the frame's top 40 pixels.
    EXPECT_GE(saveFrame->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.querySelector('h1').offsetTop")).toInt(), 40);
    kvaltest::setModalHook([](QWidget *w) {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w))
            box->m_firstBtn->click();
        return 0;
    });
    saveFrame->runScript(QStringLiteral("var b = document.getElementsByTagName('button');"
                                        "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '保存') b[i].click();"));
    ASSERT_TRUE(waitFor([&] { return window->isSaved(); }, ktest::kEventWaitMs));
    kvaltest::setModalHook(nullptr);
    EXPECT_EQ(standin.indexLibrary(), QStringList{uuid});

    // 我的指标: the saved project with its key index, at the personal frame's size.
    const QNetworkRequest personal = personalRequest(standin);
    const Shown mine = show(personal, QSize(990, 431), picture("05-my-indices.png"));
    EXPECT_TRUE(mine.loaded);
    EXPECT_TRUE(hasRow(mine.rows, {name, category, QStringLiteral("建筑面积 ") + areaText, today, "工程造价 1250.00 元/m2"}))
        << mine.rows.join('\n').toStdString();
    EXPECT_TRUE(mine.text.contains(QStringLiteral("已保存的工程")));
    EXPECT_EQ(leaks(mine.text, keys), QStringList());
    EXPECT_FALSE(mine.scrollsSideways());

    // The strip above it in the same tab.
    const Shown strip = show(standin.productUrl() + "personal/navigation!nav.do?tenantid=t-2001", QSize(946, 107), picture("06-my-indices-strip.png"));
    EXPECT_TRUE(strip.loaded);
    EXPECT_FALSE(strip.text.contains(QStringLiteral("t-2001")));
    EXPECT_FALSE(strip.scrollsSideways());
    EXPECT_LE(strip.contentsHeight, 107);

    // A project with nothing uploaded gets a page saying so, in words for its user.
    const Shown none = show(standin.productUrl() + "mci/mci-examine!examine.do?mcisingleprojid=no-such-project", window->secondWebFrame()->size());
    EXPECT_TRUE(none.text.contains(QStringLiteral("还没有收到这个工程的指标数据"))) << none.text.toStdString();
    EXPECT_FALSE(none.text.contains(QStringLiteral("no-such-project")));

}

// Runs sample.KCE5 through the flow window to its result page, as a user does, with the
// category 居住建筑-住宅 of the reference data and the area 1200; hands the service, the window and
// the job's uuid to the checks; then closes the window and leaves no state behind.
void runTheSample(const std::function<void(KWebServiceStandin &, KMXValuaWidget *, const QString &)> &checks)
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

    checks(standin, window.get(), uuid);

    // Closing an unsaved result asks whether to save: not this time.
    QObject::disconnect(openConnection);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

// The figures of the sample's pages against each other and against its rows, by hand. The
// sample: unit A bills 挖一般土方 100 m3 300,000, 砖基础 50 m3 450,000 and 补充钢筋 2 t 100,000 (a
// supplementary item) under the titles 土石方工程, 砌筑工程 and 钢筋工程; unit B 挖一般土方 60 m3
// 200,000 and 砖基础 40 m3 350,000; each unit's measures 综合脚手架 12,000 (holding 外脚手架
// 12,000) and 安全文明施工 38,000; labour 10 and 6 工日 on the earthworks; 1,200 m2.
void pagesAgree(KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid)
{
    auto cellsOf = [](const QString &row) { return row.split(QLatin1Char('|')); };
    window->slot_setResultType(uuid, 2);
    ASSERT_TRUE(waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }));
    const Shown results = show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size());
    const QString rows = results.rows.join('\n');

    // No figure of the index results is 0: a title without a figure of its own shows none.
    for (const QString &row : results.rows)
        for (const QString &cell : cellsOf(row).mid(1))
            EXPECT_FALSE(cell == "0" || cell == "0.00" || cell == "0.0000" || cell == "0.00%") << row.toStdString();
    // 工程量指标 titles the earthworks' quantity: 100 + 60 = 160 m3, 160 / 1200 = 0.1333 m3/m2.
    EXPECT_TRUE(std::any_of(results.rows.begin(), results.rows.end(), [&](const QString &row) {
        const QStringList cells = cellsOf(row);
        return cells.first() == QStringLiteral("工程量指标") &&
               std::all_of(cells.begin() + 1, cells.end(), [](const QString &c) { return c.isEmpty(); });
    })) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {"土方工程量", "m3/m2", "0.1333", "160"})) << rows.toStdString();
    // Labour: 10 + 6 = 16 工日 in all, 16 / 1200 = 0.0133 工日/m2, all of it the earthworks'.
    EXPECT_TRUE(hasRow(results.rows, {"总计", "工日/m2", "0.0133", "16"})) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {"土石方工程", "工日/m2", "0.0133", "16"})) << rows.toStdString();

    // The project's cost is its parts: earthworks (bills coded 0101) 300,000 + 200,000 = 500,000,
    // the other bills 450,000 + 100,000 + 350,000 = 900,000 and the measures 2 * (12,000 + 38,000)
    // = 100,000; 1,500,000 in all, 1250.00 元/m2.
    EXPECT_TRUE(hasRow(results.rows, {"工程造价", "元/m2", "1250.00", "1500000.00", "100.00%"})) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {"土石方工程", "元/m2", "416.67", "500000.00", "33.33%"}));
    EXPECT_TRUE(hasRow(results.rows, {"其他工程", "元/m2", "750.00", "900000.00", "60.00%"})) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {"措施项目", "元/m2", "83.33", "100000.00", "6.67%"})) << rows.toStdString();
    // The units' earthworks add up to the project's: 300,000 (250.00 元/m2) + 200,000 (166.67).
    EXPECT_TRUE(hasRow(results.rows, {"土石方工程", "元/m2", "250.00", "300000.00"})) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {"土石方工程", "元/m2", "166.67", "200000.00"})) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {"钢筋工程", "元/m2", "83.33", "100000.00"})) << rows.toStdString();
    EXPECT_FALSE(hasRow(results.rows, {"土石方工程", "元/m2", "333.33"})) << rows.toStdString();
    // Each unit's bill items: 850,000 (A) and 550,000 (B), with its parts' shares.
    EXPECT_TRUE(hasRow(results.rows, {QString::fromUtf8(kpricing::kUnitAName), "元/m2", "708.33", "850000.00"})) << rows.toStdString();
    EXPECT_TRUE(hasRow(results.rows, {QString::fromUtf8(kpricing::kUnitBName), "元/m2", "458.33", "550000.00"})) << rows.toStdString();

    // The check lists the bills and measures that make the cost: 1,400,000 + 100,000.
    const Shown check = show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size());
    double bills = 0, measures = 0;
    for (const QString &row : check.rows) {
        const QStringList cells = cellsOf(row);
        if (cells.value(0).startsWith(QLatin1String("0101")) || cells.value(0).startsWith(QLatin1String("0104")) ||
            cells.value(0).startsWith(QLatin1String("B0401")))
            bills += cells.value(6).toDouble();
        // The top measures only: 外脚手架 is part of 综合脚手架.
        if (cells.value(0) == QLatin1String("011701001001") || cells.value(0) == QLatin1String("011707001001"))
            measures += cells.value(5).toDouble();
    }
    EXPECT_EQ(bills, 1400000.0) << check.rows.join('\n').toStdString();
    EXPECT_EQ(measures, 100000.0);
    EXPECT_EQ(bills + measures, 1500000.0);
    // It marks the one supplementary item, and scores the share of the checked amount without a
    // problem: 100 * (1 - 100,000 / 1,500,000) = 93.33, 93 points.
    QStringList marked;
    for (const QString &row : check.rows)
        if (row.contains(QStringLiteral("请复核")) || row.contains(QStringLiteral("不符")) || row.contains(QStringLiteral("未组价")))
            marked << cellsOf(row).value(1);
    EXPECT_EQ(marked, QStringList{QStringLiteral("补充钢筋")}) << check.rows.join('\n').toStdString();
    EXPECT_TRUE(check.text.contains(QStringLiteral("体检得分93分"))) << check.text.toStdString();
    EXPECT_TRUE(check.text.contains(QStringLiteral("发现清单组价问题1项"))) << check.text.toStdString();
    // The window's cards say the same: 93 points, and as many problem indices as the problem page lists.
    EXPECT_EQ(window->resultPage()->m_checkNumLabel->text(), QStringLiteral("93"));
    const Shown problems = show(standin.productUrl() + "mci/mci-review!reExamine.do?tenantid=t-2001&mcisingleprojid=" + uuid,
                                window->firstWebFrame()->size());
    const int listed = int(std::count_if(problems.rows.begin(), problems.rows.end(),
                                         [](const QString &row) { return row.contains(QStringLiteral("单方指标应在")); }));
    // 1250.00 元/m2 below 1500, and the earthworks' 416.67 above 300.
    EXPECT_EQ(listed, 2) << problems.rows.join('\n').toStdString();
    EXPECT_TRUE(problems.text.contains(QStringLiteral("复核发现问题指标2项"))) << problems.text.toStdString();
    EXPECT_EQ(window->resultPage()->m_problemNumLabel->text(), QStringLiteral("2"));

    // The two workbooks carry the score and the count the pages show, and the marked item.
    const QStringList checkBook = workbookRows(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid));
    EXPECT_TRUE(hasRow(checkBook, {"体检得分", bookNumber(93, "0"), "分"})) << checkBook.join('\n').toStdString();
    EXPECT_TRUE(hasRow(checkBook, {"B040101001001", "补充钢筋", "t", bookNumber(2, "0"), bookNumber(50000, "0.00"),
                                   bookNumber(100000, "0.00"), "补充项目：综合单价未按定额组价，请复核"}))
        << checkBook.join('\n').toStdString();
    // 16 工日 over 1200 m2, shown as 0.0133.
    EXPECT_TRUE(hasRow(checkBook, {"总计", "工日/m2", bookNumber(16.0 / 1200, "0.0000"), bookNumber(16, "0")}));
    const QStringList reviewBook = workbookRows(
        get(standin.productUrl() + "mci/mci-review!exprotReviewReprot.do?tenantid=t-2001&mcisingleprojid=" + uuid));
    EXPECT_TRUE(hasRow(reviewBook, {"问题指标", bookNumber(2, "0"), "项"})) << reviewBook.join('\n').toStdString();
}

// Every page and workbook of a run's results as the page check reads them.
QList<kpagecheck::Row> resultRows(KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid)
{
    const QString project = uploaded(standin, uuid, "tb_mcisingleproj").value(0).value("name").toString();
    window->slot_setResultType(uuid, 2);
    EXPECT_TRUE(waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }));
    QList<kpagecheck::Row> rows;
    rows += pageRows(show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size()), project,
                     QStringLiteral("指标结果"));
    rows += pageRows(show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size()),
                     project, QStringLiteral("综合单价体检"));
    rows += pageRows(show(standin.productUrl() + "mci/mci-review!reExamine.do?tenantid=t-2001&mcisingleprojid=" + uuid,
                          window->firstWebFrame()->size()),
                     project, QStringLiteral("问题指标"));
    rows += workbookPageRows(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid), project,
                             QStringLiteral("体检报告"));
    rows += workbookPageRows(get(standin.productUrl() + "mci/mci-review!exprotReviewReprot.do?tenantid=t-2001&mcisingleprojid=" + uuid),
                             project, QStringLiteral("审核报告"));
    return rows;
}

// Every row of a workbook's first sheet, its cells split.
QList<QStringList> bookCells(const QByteArray &xlsx)
{
    QList<QStringList> rows;
    for (const QString &row : workbookRows(xlsx))
        rows << row.split(QLatin1Char('|'));
    return rows;
}

// A number cell of workbookRows: its value, NaN for a text.
double bookValue(const QString &cell)
{
    bool ok = false;
    const double v = cell.section(QLatin1Char('#'), 0, 0).toDouble(&ok);
    return ok && cell.contains(QLatin1Char('#')) ? v : std::nan("");
}

void pagesOfTheSample(const QString &pictures)
{
    runTheSample([&](KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid) {
        everyPage(standin, window, uuid, pictures);
    });
}

} // namespace

TEST(FlowsPricingServicePages, EveryPageOfTheSampleShowsItsNamedIndicesAndNoCodes)
{
    pagesOfTheSample(QString());
}

TEST(FlowsPricingPagesAgree, EachFigureIsOneFigureAndNoTitleShowsAZero)
{
    runTheSample(pagesAgree);
}

// Two runs of the sample: on each of their pages and workbooks every row that others are listed
// under is their sum, every name of the project one figure, and the second run lists what the
// first did, in its order.
TEST(ParentsAreTheirChildren, ThePricingPagesAndWorkbooksOfTwoRuns)
{
    QList<kpagecheck::Row> runs[2];
    for (QList<kpagecheck::Row> &run : runs)
        runTheSample([&](KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid) {
            run = resultRows(standin, window, uuid);
        });
    for (const QList<kpagecheck::Row> &run : runs) {
        ASSERT_GT(run.size(), 20);
        EXPECT_EQ(kpagecheck::parentFaults(run), QStringList());
        EXPECT_EQ(kpagecheck::nameFaults(run), QStringList());
    }
    EXPECT_EQ(kpagecheck::orderFaults(runs[0], runs[1]), QStringList());
}

// The sample's bills as its models hold them: unit A's 挖一般土方, 砖基础 and 补充钢筋, then unit
// B's 挖一般土方 and 砖基础. The upload, the check page and the check workbook list them so.
TEST(BillsInFileOrder, TheUploadTheCheckPageAndItsWorkbook)
{
    runTheSample([](KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid) {
        using namespace kpricing;
        const QStringList unitA{kItemCode0101, kItemCode0104, kItem3Code}, unitB{kItemCode0101, kItemCode0104};
        const QStringList both = unitA + unitB;
        QStringList uploadedCodes;
        for (const QJsonObject &b : uploaded(standin, uuid, "user_kcebqitem"))
            uploadedCodes << b.value("code").toString();
        EXPECT_EQ(uploadedCodes, both);

        // The page: one table of bills per unit, in the units' order.
        const Shown check = show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size());
        QStringList titles, listed;
        for (const Shown::Table &t : check.tables) {
            if (t.headings.value(0) != QStringLiteral("项目编码") || t.title == QStringLiteral("措施项目"))
                continue;
            titles << t.title;
            for (const QString &row : t.rows)
                listed << row.section(QLatin1Char('|'), 1, 1);
        }
        EXPECT_EQ(titles, (QStringList{QStringLiteral("分部分项清单 · ") + QString::fromUtf8(kUnitAName),
                                       QStringLiteral("分部分项清单 · ") + QString::fromUtf8(kUnitBName)}));
        EXPECT_EQ(listed, both);

        QStringList booked;
        for (const QStringList &row : bookCells(get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid)))
            if (both.contains(row.value(0)))
                booked << row.value(0);
        EXPECT_EQ(booked, both);
    });
}

// The two check workbooks compute as their figures say: each index's figure per m2 times the
// area is its total, each bill's quantity times its price its amount; and each holds the score,
// the pricing problems and the problem indices that the result cards and pages show together.
TEST(WorkbooksComputeAlike, TheCheckAndReviewWorkbooksOfTheSample)
{
    runTheSample([](KWebServiceStandin &standin, KMXValuaWidget *window, const QString &uuid) {
        const QString project = uploaded(standin, uuid, "tb_mcisingleproj").value(0).value("name").toString();
        const QByteArray books[] = {get(standin.productUrl() + "mci/userbq!exportExcel.do?mcisingleprojid=" + uuid),
                                    get(standin.productUrl() + "mci/mci-review!exprotReviewReprot.do?tenantid=t-2001&mcisingleprojid=" + uuid)};
        const Shown check = show(standin.productUrl() + "mci/userbq!tradelist.do?mcisingleprojid=" + uuid, window->tradeListView()->size());
        // By hand: 93 points (the pages-agree test), one marked bill (补充钢筋), two indices outside
        // their ranges; the page and the cards show them.
        ASSERT_TRUE(check.text.contains(QStringLiteral("发现清单组价问题1项"))) << check.text.toStdString();
        EXPECT_EQ(window->resultPage()->m_checkNumLabel->text(), QStringLiteral("93"));
        EXPECT_EQ(window->resultPage()->m_problemNumLabel->text(), QStringLiteral("2"));
        for (const QByteArray &book : books) {
            const QList<QStringList> cells = bookCells(book);
            ASSERT_FALSE(cells.isEmpty());
            SCOPED_TRACE(cells.first().value(0).toStdString());
            const QStringList all = workbookRows(book);
            EXPECT_TRUE(hasRow(all, {"体检得分", bookNumber(93, "0"), "分"})) << all.join('\n').toStdString();
            EXPECT_TRUE(hasRow(all, {"清单组价问题", bookNumber(1, "0"), "项"})) << all.join('\n').toStdString();
            EXPECT_TRUE(hasRow(all, {"问题指标", bookNumber(2, "0"), "项"})) << all.join('\n').toStdString();

            int indices = 0;
            for (const kpagecheck::Row &r : workbookPageRows(book, project, QStringLiteral("book"))) {
                if (!r.per.shown || !r.total.shown)
                    continue;
                const double area = r.basis.section(QLatin1Char(' '), -1).toDouble();
                ASSERT_GT(area, 0) << r.path.join('/').toStdString();
                ++indices;
                EXPECT_NEAR(r.per.value * area, r.total.value, 1e-9 * std::max(1.0, r.total.value))
                    << r.path.join('/').toStdString() << " " << r.unit.toStdString();
            }
            EXPECT_GE(indices, 10) << workbookRows(book).join('\n').toStdString();
            int bills = 0;
            for (const QStringList &row : cells) {
                // 项目编码, 项目名称, 项目特征?, 单位, 工程量, 综合单价, 合价: the last three numbers.
                QList<double> numbers;
                for (const QString &c : row)
                    if (!std::isnan(bookValue(c)))
                        numbers << bookValue(c);
                if (numbers.size() != 3 || row.value(0).size() < 12)
                    continue;
                ++bills;
                EXPECT_NEAR(numbers[0] * numbers[1], numbers[2], 0.005 * std::abs(numbers[0]) + 1e-9) << row.join('|').toStdString();
            }
            if (&book == &books[0])
                EXPECT_GE(bills, 5);
        }
    });
}

TEST(FlowsPricingServicePagesScreens, EveryPageOfTheSampleForAPerson)
{
    kservicepages::walkOnDisplay(pagesOfTheSample);
}

} // namespace kvalservicepages_test

// A priced bid document (.xml) as a pricing user runs it: chosen like a pricing file, converted by
// the program's own conversion tool, its units ticked on the tree page, the area confirmed, and
// the index results page in the program's web frame. Every figure is worked out by hand here.
// `ctest -R BidDocumentPricedScreens` also leaves pictures in build/screens/BidDocumentPricedScreens.
#include "flows/kopenprojfile.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "kbyhand.h"
#include "kservicepagestestsupport.h"
#include "ktestsupport.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QTest>
#include <QWebFrame>
#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalbidxml_test {

using namespace kservicepages;

// tests/fixtures/interchange/bid-priced.xml, by hand, in cents:
//   1号楼土建 (floor area 1000): 平整场地 1000 x 3.25 = 3,250.00; 挖一般土方 420.5 x 24.6 = 10,344.30;
//     垫层 36.8 x 455 = 16,744.00; its cost 30,338.30.
//   2号楼土建 (floor area 800): 挖一般土方 310 x 24.6 = 7,626.00; 垫层 28.4 x 455 = 12,922.00; its
//     cost 20,548.00.
//   The building area offered: the two units' distinct floor areas, 1000 + 800 = 1800 m2.
//   工程造价: 3033830 + 2054800 = 5088630 cents, 50886.30; over 1800 m2 5088630 / 180000 = 28.27.
//   土石方工程 (the template's bills 010101…): 325000 + 1034430 + 762600 = 2122030, 21220.30;
//     2122030 / 180000 = 11.789… → 11.79 元/m2; 2122030 / 5088630 = 41.701…% → 41.70%.
//   其他工程 (the bills no code of the template took, both 垫层): 1674400 + 1292200 = 2966600,
//     29666.00; 2966600 / 180000 = 16.481… → 16.48; 2966600 / 5088630 = 58.298…% → 58.30%.
//   土方工程量 (the quantities of 挖一般土方): 420.5 + 310 = 730.5 m3; 7305 / 18000 = 0.40583… → 0.4058.
void pricedBidDocument(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    auto picture = [&](const char *name) { return pictures.isEmpty() ? QString() : pictures + QLatin1Char('/') + QLatin1String(name); };

    kflows::registerPricingFlowWindow();
    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection made = QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&window](const QString &uuid) {
        window.reset(qobject_cast<KMXValuaWidget *>(kshell::createFlowWindow(kshell::FlowKind::Pricing, {uuid})));
        kshell::showFlowWindow(window.get());
    });
    opener.openKCE5File(QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid-priced.xml"));
    ASSERT_TRUE(ktest::waitFor([&] { return window && window->currentPage() == window->treePage(); }));
    const QString uuid = window->uuid();

    // The tree: the file, the bid in it and its two units under the bid, by the names the
    // document gives them.
    KMXTreeFrame *frame = window->treePage()->tree()->trees().value(0);
    ASSERT_TRUE(frame);
    QTreeWidget *tree = frame->treeWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("bid-priced.xml"));
    QTreeWidgetItem *bid = ktest::treeItem(tree, "滨河小区投标报价");
    QTreeWidgetItem *first = ktest::treeItem(tree, "1号楼土建");
    QTreeWidgetItem *second = ktest::treeItem(tree, "2号楼土建");
    ASSERT_TRUE(bid && first && second);
    EXPECT_EQ(bid->parent(), tree->topLevelItem(0));
    EXPECT_EQ(first->parent(), bid);
    EXPECT_EQ(second->parent(), bid);
    if (!pictures.isEmpty())
        window->grab().save(picture("01-tree.png"));
    ktest::clickCheck(tree, tree->topLevelItem(0));
    ktest::clickCheck(tree, first);
    ktest::clickCheck(tree, second);
    QTest::mouseClick(window->treePage()->nextButton(), Qt::LeftButton);

    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->confirmPage(); }));
    EXPECT_EQ(window->confirmPage()->areaField()->editor()->text(), QStringLiteral("1800.00m2"));
    if (!pictures.isEmpty())
        window->grab().save(picture("02-confirm.png"));
    kvalweb::confirmWithArea(window.get(), QStringLiteral("1800"));
    ASSERT_TRUE(ktest::waitFor([&] { return window->resultsShown(); }));

    using kbyhand::ratio;
    const __int128 cost = 3033830 + 2054800, earth = 325000 + 1034430 + 762600, other = 1674400 + 1292200;
    const __int128 area = 1800;
    const QStringList costRow{"工程造价", "元/m2", ratio(false, cost, area * 100, 2), ratio(false, cost, 100, 2), "100.00%"};
    const QStringList earthRow{"土石方工程", "元/m2", ratio(false, earth, area * 100, 2), ratio(false, earth, 100, 2),
                               ratio(false, earth * 100, cost, 2) + "%"};
    const QStringList otherRow{"其他工程", "元/m2", ratio(false, other, area * 100, 2), ratio(false, other, 100, 2),
                               ratio(false, other * 100, cost, 2) + "%"};
    const QStringList quantityRow{"土方工程量", "m3/m2", ratio(false, 7305, area * 10, 4), "730.5"};
    EXPECT_EQ(earthRow.mid(2), (QStringList{"11.79", "21220.30", "41.70%"}));
    EXPECT_EQ(otherRow.mid(2), (QStringList{"16.48", "29666.00", "58.30%"}));

    // The bills the stand-in received, one per bill of each unit.
    const QList<QJsonObject> bills = uploaded(standin, uuid, "user_kcebqitem");
    EXPECT_EQ(bills.size(), 5);
    // Each amount by its own digits, added exactly.
    kbyhand::Fraction sum;
    for (const QJsonObject &b : bills)
        sum = sum + kbyhand::Fraction::of(kbyhand::digitsOf(b.value("amount").toDouble()));
    EXPECT_EQ(kbyhand::rounded(sum, 2), QStringLiteral("50886.30"));

    window->slot_setResultType(uuid, 2);
    ASSERT_TRUE(ktest::waitFor([&] { return window->secondWebFrame()->page()->mainFrame()->url().path().endsWith("examine.do"); }));
    const Shown results = show(window->secondWebFrame()->page()->mainFrame()->url().toString(), window->secondWebFrame()->size(),
                               picture("03-index-results.png"));
    for (const QStringList &row : {costRow, earthRow, otherRow, quantityRow})
        EXPECT_TRUE(hasRow(results.rows, row)) << row.join('|').toStdString() << "\n" << results.rows.join('\n').toStdString();
    EXPECT_TRUE(results.text.contains(QStringLiteral("滨河小区投标报价"))) << results.text.toStdString();
    if (!pictures.isEmpty())
        window->grab().save(picture("04-window.png"));

    QObject::disconnect(made);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

TEST(BidDocumentPricedEndToEnd, APricedBidDocumentReachesItsIndexResults)
{
    pricedBidDocument(QString());
}

TEST(BidDocumentPricedScreens, APricedBidDocumentForAPerson)
{
    walkOnDisplay(pricedBidDocument);
}

// A bid document whose units' norm databases no index template of the service covers. bid.xml
// carries no unit options, so each unit's norm database and trade are 0; the stand-in has
// templates for the databases 1, 2, 3, 10, 11 and 12 only. Nothing would be computed: the job
// stops with the program's box naming the file, every unit and its ids, and leads back to
// choosing a file. The results page is never shown.
void noTemplateForAnyUnit(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    kflows::registerPricingFlowWindow();
    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection made = QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&window](const QString &uuid) {
        window.reset(qobject_cast<KMXValuaWidget *>(kshell::createFlowWindow(kshell::FlowKind::Pricing, {uuid})));
        kshell::showFlowWindow(window.get());
    });
    opener.openKCE5File(QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid.xml"));
    ASSERT_TRUE(ktest::waitFor([&] { return window && window->currentPage() == window->treePage(); }));
    const QString uuid = window->uuid();
    QTreeWidget *tree = window->treePage()->tree()->trees().value(0)->treeWidget();
    ktest::clickCheck(tree, tree->topLevelItem(0));
    for (const char *unit : {"土建工程", "安装工程", "室外工程"}) {
        QTreeWidgetItem *item = ktest::treeItem(tree, unit);
        ASSERT_TRUE(item) << unit;
        if (item->checkState(0) != Qt::Checked)
            ktest::clickCheck(tree, item);
    }
    QTest::mouseClick(window->treePage()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->confirmPage(); }));

    QStringList said;
    bool choseAgain = false;
    kvaltest::setModalHook([&](QWidget *w) -> int {
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            said = box->textList();
            said.prepend(box->m_firstBtn->text());
            if (!pictures.isEmpty()) {
                box->show();
                QApplication::processEvents();
                box->grab().save(pictures + QStringLiteral("/01-no-template-box.png"));
            }
            // The button opens the program's file chooser, which runs its own loop: it is
            // turned down from there, once it shows.
            QTimer chooser;
            QObject::connect(&chooser, &QTimer::timeout, [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible()) {
                        choseAgain = true;
                        chooser.stop();
                        dialog->reject();
                    }
            });
            chooser.start(10);
            box->m_firstBtn->click();
        }
        return 0;
    });
    kvalweb::confirmWithArea(window.get(), QStringLiteral("1000"));
    ASSERT_TRUE(ktest::waitFor([&] { return !said.isEmpty(); }));
    kvaltest::setModalHook(nullptr);
    const QString none = QStringLiteral(" 的定额库（编号 0）和专业（编号 0）没有对应的指标模板");
    EXPECT_EQ(said.value(1), QStringLiteral("没有适用于这个计价文件的指标模板，没有计算出指标"));
    EXPECT_EQ(said.value(2), QStringLiteral("bid.xml：单位工程 土建工程") + none + QStringLiteral("\n单位工程 安装工程") + none
                                 + QStringLiteral("\n单位工程 室外工程") + none + QStringLiteral("\n请重新选择其他定额库或专业的计价文件"))
        << said.join('|').toStdString();
    EXPECT_TRUE(choseAgain) << "the box's button leads to choosing a file";
    EXPECT_FALSE(window->resultsShown());
    QObject::disconnect(made);
    ASSERT_NO_FATAL_FAILURE(kvalweb::endTheJob(opener, uuid));
    window.reset();
}

// One unit of two has a norm database (99) and trade (4) without a template: the other's indices
// are computed and the results page says, before any card is opened, that they are partial and
// which unit got none.
void noTemplateForOneUnit(const QString &pictures)
{
    kvaltest::ensureApp();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    // The service's answer for the databases 12 and 99: the templates of 12 alone.
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-commonpbsdata.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray cases = fixture.value(QLatin1String("cases")).toArray();
    QJsonObject both = cases.at(0).toObject();
    both.insert(QStringLiteral("query"), QJsonObject{{"dbid", "12,99"}, {"projecttype", "1"}});
    cases.prepend(both);
    fixture.insert(QStringLiteral("cases"), cases);
    QString error;
    ASSERT_TRUE(standin.addReply(fixture, &error)) << qPrintable(error);

    kflows::registerPricingFlowWindow();
    KOpenProjFile opener;
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection made = QObject::connect(&opener, &KOpenProjFile::sig_openKCE5FileOk, [&window](const QString &uuid) {
        window.reset(qobject_cast<KMXValuaWidget *>(kshell::createFlowWindow(kshell::FlowKind::Pricing, {uuid})));
        kshell::showFlowWindow(window.get());
    });
    opener.openKCE5File(QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid-partial.xml"));
    ASSERT_TRUE(ktest::waitFor([&] { return window && window->currentPage() == window->treePage(); }));
    const QString uuid = window->uuid();
    QTreeWidget *tree = window->treePage()->tree()->trees().value(0)->treeWidget();
    ktest::clickCheck(tree, tree->topLevelItem(0));
    ktest::clickCheck(tree, ktest::treeItem(tree, "1号楼土建"));
    ktest::clickCheck(tree, ktest::treeItem(tree, "2号楼土建"));
    QTest::mouseClick(window->treePage()->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->confirmPage(); }));
    kvalweb::confirmWithArea(window.get(), QStringLiteral("1800"));
    ASSERT_TRUE(ktest::waitFor([&] { return window->resultsShown(); }));
    QLabel *partial = window->resultPage()->m_partialLabel;
    EXPECT_TRUE(partial->isVisible());
    EXPECT_EQ(partial->text(), QStringLiteral("部分结果：以下单位工程没有计算指标，这里的指标只含其余单位工程\n"
                                              "单位工程 2号楼土建 的定额库（编号 99）和专业（编号 4）没有对应的指标模板"));
    if (!pictures.isEmpty())
        window->grab().save(pictures + QStringLiteral("/02-partial-results.png"));
    QObject::disconnect(made);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

TEST(EveryFaultNamedTrulyNoIndexTemplate, AFileNoTemplateFitsIsRefusedNamingEachUnit)
{
    noTemplateForAnyUnit(QString());
}

TEST(EveryFaultNamedTrulyNoIndexTemplate, AUnitNoTemplateFitsMarksTheResultsPartial)
{
    noTemplateForOneUnit(QString());
}

TEST(EveryFaultNamedTrulyNoIndexTemplateScreens, WhatAPersonSees)
{
    walkOnDisplay([](const QString &pictures) {
        noTemplateForAnyUnit(pictures);
        noTemplateForOneUnit(pictures);
    });
}

} // namespace kvalbidxml_test

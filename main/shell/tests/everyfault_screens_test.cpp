// For a person: every kind of file a road cannot take, walked through the real program on a
// display, with a picture of every box and of what follows it. The program's own start
// (kshell::runMain) runs in this process against the stand-in; the test plays the user.
// On each road: a text under the road's extension, a file of another road's kind, a file cut in
// half, an empty file, a file whose one unit model is 100 random bytes, one whose unit is cut to a
// third and one whose unit lacks a table the road reads. Each box names the file, the unit and the
// true reason (damaged, not this road's kind, lacking which data) and leads back to choosing a
// file: the next fault is chosen in the file chooser its button opens, over the main window that
// stays. A whole file that lacks what the road reads (the tax-reform sample on the pricing road and
// in the comparisons) is never called damaged.
// EveryFaultNamedTrulyPricingScreens, ...CivilScreens, ...RebarScreens: one fault after another.
// EveryFaultNamedTrulyComparisonScreens: the pricing sample to its result page, 横向对比 with the
// sample and every fault: one box names each file that did not open and offers another file.
// EveryFaultNamedTrulyComparisonCalculationScreens: 横向对比 twice, calculated while the template
// service answers 500 (关闭, then 结束对比) and while it has gone (重试 once it is back, to the
// result); a damaged unit named on the first panel.
// EveryFaultNamedTrulyDiffScreens: -diff with the sample and every fault: one box names each.
// EveryFaultNamedTrulyKceScreens: -kce, one fault after another; the shown file stays.
// A step that does not come within its wait fails the test with a picture of the screen.
#include "shellwalkthrough.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxtabbar.h"
#include "kmxtitleframe.h"
#include "comparecentre/kmxfirstpanelwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxprocesspanel.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/widgets/kmxindexjobwidget.h"
#include "kadwindow.h"
#include "kdiffdialogs.h"
#include "kdiffeditprojview.h"
#include "kdiffviewtest.h"
#include "flows/modelviewer/kkcemainview.h"
#include "flows/modelviewer/kkcetemplateview.h"
#include "kmxcenterbasewidget.h"
#include "kmxclicklabel.h"
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kpricingcomparetab.h"
#include "kpricingfixtures.h"
#include "kpricingwindowuser.h"
#include "ktaxreformsamples.h"
#include "kwebservicestandin.h"
#include "pages/kmxcalculationmainwidget.h"
#include "pages/kyjcenterwidget.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "widgets/kmxbrokennetwidget.h"

#include <QApplication>
#include <QTabBar>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebFrame>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace everyfault_screens_test {

namespace {

using namespace shellwalk;
using namespace shellwalk::mainwin;
using shelltest::visibleTopLevel;

QString g_files;
std::function<void(int &)> g_road;
// The program's service, which a road may make fail or go away.
KWebServiceStandin *g_standin = nullptr;

void startRoad() { watchSteps(g_road); }

QString fixture(const QString &relative) { return QStringLiteral(KMX_PRICING_FIXTURES "/../") + relative; }

void copyFixture(const QString &relative, const QString &name)
{
    QFile::remove(g_files + QLatin1Char('/') + name);
    ASSERT_TRUE(QFile::copy(fixture(relative), g_files + QLatin1Char('/') + name)) << qPrintable(relative);
}

void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(g_files + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) << qPrintable(name);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same 100 bytes every run.
QByteArray noise(const QByteArray &)
{
    QRandomGenerator generator(227);
    QByteArray bytes(100, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

QByteArray third(const QByteArray &bytes) { return bytes.left(bytes.size() / 3); }

// A quantity package with its project model (the entry of that name) changed.
void changedPackage(const QString &relative, const QString &entry, const QString &name, QByteArray (*change)(const QByteArray &))
{
    const QString target = g_files + QLatin1Char('/') + name;
    QFile::remove(target);
    ASSERT_TRUE(ktaxreform::changedCopy(fixture(relative), target, entry, change)) << qPrintable(name);
    ASSERT_NE(readBytes(target), readBytes(fixture(relative))) << qPrintable(name);
}

// A priced bid document cut at its middle, and the line it ends on.
QByteArray halfBid()
{
    const QByteArray bid = readBytes(QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid-priced.xml"));
    return bid.left(bid.size() / 2);
}
int halfBidLastLine() { return halfBid().count('\n') + 1; }

// The files every road is walked with, under the names the user chooses. A file it cannot lay out
// stops the walk: ASSERT_NO_FATAL_FAILURE(layOutFiles()).
void layOutFiles()
{
    const QByteArray text = QStringLiteral("这是一个文本文件，不是工程文件。\n").toUtf8();
    // The pricing road's.
    copyFixture(QString::fromUtf8(kpricing::kSample), QStringLiteral("sample.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kSample), QStringLiteral("second.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kTextFile), QStringLiteral("text.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kTruncated), QStringLiteral("half.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kEmptyFile), QStringLiteral("empty.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kNoiseUnit), QStringLiteral("noise.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kThirdUnit), QStringLiteral("third.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kNoSummary), QStringLiteral("nosummary.KCE5"));
    copyFixture(QStringLiteral("taxreform/beijing.KCE5"), QStringLiteral("beijing.KCE5"));
    copyFixture(QString::fromUtf8(kpricing::kSampleNorm), QStringLiteral("norm.KCE5"));
    copyFixture(QStringLiteral("extractor/project.KRB"), QStringLiteral("project.KRB"));
    copyFixture(QStringLiteral("extractor/civil.KVQ9"), QStringLiteral("civil.KVQ9"));
    writeBytes(QStringLiteral("half.xml"), halfBid());
    // The civil-works road's.
    writeBytes(QStringLiteral("text.KVQ9"), text);
    copyFixture(QStringLiteral("extractor/project.KRB"), QStringLiteral("rebar.KVQ9"));
    const QByteArray civil = readBytes(fixture(QStringLiteral("extractor/civil.KVQ9")));
    writeBytes(QStringLiteral("half.KVQ9"), civil.left(civil.size() / 2));
    writeBytes(QStringLiteral("empty.KVQ9"), QByteArray());
    changedPackage(QStringLiteral("extractor/civil.KVQ9"), QStringLiteral("ProjData.KTB"), QStringLiteral("noise.KVQ9"), noise);
    changedPackage(QStringLiteral("extractor/civil.KVQ9"), QStringLiteral("ProjData.KTB"), QStringLiteral("third.KVQ9"), third);
    copyFixture(QStringLiteral("extractor/civil_nofloor.KVQ9"), QStringLiteral("nofloor.KVQ9"));
    // The rebar road's.
    writeBytes(QStringLiteral("text.KRB"), text);
    copyFixture(QStringLiteral("extractor/civil.KVQ9"), QStringLiteral("civil.KRB"));
    const QByteArray rebar = readBytes(fixture(QStringLiteral("extractor/project.KRB")));
    writeBytes(QStringLiteral("half.KRB"), rebar.left(rebar.size() / 2));
    writeBytes(QStringLiteral("empty.KRB"), QByteArray());
    changedPackage(QStringLiteral("extractor/project.KRB"), QStringLiteral("PROJDATA.KTB"), QStringLiteral("noise.KRB"), noise);
    changedPackage(QStringLiteral("extractor/project.KRB"), QStringLiteral("PROJDATA.KTB"), QStringLiteral("third.KRB"), third);
    copyFixture(QStringLiteral("extractor/rebar_nofloor.KRB"), QStringLiteral("nofloor.KRB"));
}

QString path(const QString &name) { return g_files + QLatin1Char('/') + name; }

bool logIn()
{
    KMXUserLoadWidget *login = visibleTopLevel<KMXUserLoadWidget>();
    if (!ready(login))
        return false;
    typeInto(login->m_userNameEdit, QStringLiteral("demo"));
    typeInto(login->m_passwordEdit, QStringLiteral("demo-pass-1"));
    QTest::mouseClick(login->m_loadBtn, Qt::LeftButton);
    return true;
}

// Each of the texts in the box's text, else a failure that shows the text.
void expectSays(const QString &text, const QStringList &parts, const QString &name)
{
    say(QStringLiteral("%1: %2").arg(name, text));
    for (const QString &part : parts)
        EXPECT_TRUE(text.contains(part)) << qPrintable(name) << ": " << qPrintable(part) << " not in " << qPrintable(text);
    // Nothing called damaged that is not, and no raw English reason.
    for (const char *english : {"Error", "error", "exception", "Failed"})
        EXPECT_FALSE(text.contains(QLatin1String(english))) << qPrintable(text);
}

// A comparison's box names the files and says why in words: no table, field or entry of a model
// by its name (BusinessDB.Option, EstiType, Bid.KTB), only the chosen files' names.
void expectNoInternalNames(QString text)
{
    static const QRegularExpression fileName(QStringLiteral("[A-Za-z0-9_-]+\\.(KCE5|KRB|KVQ9)"));
    text.remove(fileName);
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z_]{2,}"));
    EXPECT_FALSE(text.contains(latinWord)) << qPrintable(text);
}

// ---- one road, one file after another ----

struct Fault {
    QString name;       // the picture's name and the file's
    QStringList says;   // what the box says of it
    bool afterTree = false; // the pricing road lists the file's tree first, the fault after 下一步 (a whole file lacking data)
};

enum class Road { Pricing, Civil, Rebar };

bool roadWindowShown(Road road)
{
    return road == Road::Pricing ? visibleTopLevel<KMXValuaWidget>() != nullptr : visibleTopLevel<KMXIndexJobWidget>() != nullptr;
}

// The faults in turn on one tile: the file chosen, its box (after 下一步 on the tree page where
// the fault shows there), the box's 重新选择, the chooser over the main window for the next.
std::function<void(int &)> oneFileAfterAnother(Road road, const QList<Fault> &faults)
{
    auto at = std::make_shared<int>(0);
    return [road, faults, at](int &step) {
        QWidget *modal = QApplication::activeModalWidget();
        const Fault &fault = faults.at(qMin(*at, faults.size() - 1));
        const QString number = QStringLiteral("%1").arg(*at + 1, 2, 10, QLatin1Char('0'));
        switch (step) {
        case 0:
            if (logIn())
                step = 1;
            return;
        case 1:
            if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
                step = 2;
                later([centre, road] {
                    KMXCalculationMainwidget *page = centre->m_calculationPage;
                    QTest::mouseClick(road == Road::Pricing ? page->m_valuationCLabel
                                      : road == Road::Civil ? page->m_calculationCLabel
                                                            : page->m_steelCLabel,
                                      Qt::LeftButton);
                });
            }
            return;
        case 2: // the chooser: the fault's file
            if (answerFileDialog(modal, {path(fault.name)}))
                step = fault.afterTree ? 3 : 4;
            return;
        case 3: // the file's tree, every unit ticked: 下一步
            if (auto *flow = visibleTopLevel<KMXValuaWidget>(); kpricing::listedTree(flow)) {
                shot(number + QStringLiteral("a-") + fault.name + QStringLiteral("-tree"));
                step = 4;
                later([flow] { QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton); });
            }
            return;
        case 4: // the box says what the file is: the user asks for another file
            if (KMXBrokenNetWidget *box = shownBox()) {
                shot(number + QStringLiteral("b-") + fault.name + QStringLiteral("-box"));
                expectSays(boxText(box), fault.says, fault.name);
                // Said before the user works on the tree: no tree was offered.
                if (road == Road::Pricing && !fault.afterTree) {
                    EXPECT_FALSE(kpricing::listedTree(visibleTopLevel<KMXValuaWidget>())) << qPrintable(fault.name);
                }
                step = 5;
                later([box] { QTest::mouseClick(box->m_firstBtn, Qt::LeftButton); });
            }
            return;
        case 5: // the chooser again, over the main window; the road's window has gone
            if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog) && !roadWindowShown(road)
                && ready(visibleTopLevel<KMXMain>())) {
                shot(number + QStringLiteral("c-") + fault.name + QStringLiteral("-chooser-again"));
                if (++*at < faults.size()) {
                    step = 2;
                    return;
                }
                step = 6;
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            }
            return;
        case 6: // the main window as it was, for the next road
            if (KMXMain *main = mainWindowAlone()) {
                shot(QStringLiteral("99-main-window-after-the-faults"));
                step = 7;
                later([main] {
                    QTest::mouseClick(main->m_closeButton, Qt::LeftButton);
                    say(QStringLiteral("closed"));
                });
            }
            return;
        default:
            // Whatever the close asks, the user confirms.
            if (KMXBrokenNetWidget *box = shownBox())
                later([box] { box->m_firstBtn->click(); });
            return;
        }
    };
}

// ---- the comparison centre: 横向对比 from the pricing sample's result page ----

QStringList comparedFiles()
{
    return {path(QStringLiteral("sample.KCE5")), path(QStringLiteral("text.KCE5")), path(QStringLiteral("project.KRB")),
            path(QStringLiteral("half.KCE5")), path(QStringLiteral("empty.KCE5")), path(QStringLiteral("noise.KCE5")),
            path(QStringLiteral("third.KCE5")), path(QStringLiteral("nosummary.KCE5")), path(QStringLiteral("beijing.KCE5")),
            path(QStringLiteral("norm.KCE5"))};
}

// What the comparisons say of each file that did not open: its name with the reason.
const QStringList &comparedFaults()
{
    static const QStringList says{
        QStringLiteral("text.KCE5：这不是计价文件：文件内容不是计价软件保存的工程"),
        QStringLiteral("project.KRB：这是钢筋算量工程文件，不是计价文件"),
        QStringLiteral("half.KCE5：计价文件不完整或已损坏，无法解压：文件在结尾之前就断了"),
        QStringLiteral("empty.KCE5：计价文件是空的"),
        QStringLiteral("noise.KCE5：单位工程 %1 的数据已损坏，无法读取").arg(QString::fromUtf8(kpricing::kUnitAName)),
        QStringLiteral("third.KCE5：单位工程 %1 的数据已损坏，无法读取").arg(QString::fromUtf8(kpricing::kUnitAName)),
        QStringLiteral("nosummary.KCE5：单位工程 %1 缺少费用汇总表")
            .arg(QString::fromUtf8(kpricing::kUnitAName)),
        QStringLiteral("beijing.KCE5：工程的工程选项表中没有计价方式（清单计价或定额计价）"),
        // A norm-priced project, whole: both comparisons take bill pricing only.
        QStringLiteral("norm.KCE5：软件暂支持对比清单计价工程"),
    };
    return says;
}

KMXCompareCenterWidget *centreShown()
{
    KMXMain *main = visibleTopLevel<KMXMain>();
    auto *centre = main ? main->findChild<KMXCompareCenterWidget *>() : nullptr;
    return centre && centre->isVisible() ? centre : nullptr;
}

// Logged in, sample.KCE5 priced and its result page asked for: the road's steps 0 to 5.
void sampleToItsResults(int &step, QWidget *modal, KMXValuaWidget *flow)
{
    switch (step) {
    case 0:
        if (logIn())
            step = 1;
        return;
    case 1:
        if (KYJCenterWidget *centre = homePages(mainWindowAlone())) {
            step = 2;
            later([centre] { QTest::mouseClick(centre->m_calculationPage->m_valuationCLabel, Qt::LeftButton); });
        }
        return;
    case 2:
        if (answerFileDialog(modal, {path(QStringLiteral("sample.KCE5"))}))
            step = 3;
        return;
    case 3:
        if (kpricing::listedTree(flow)) {
            step = 4;
            later([flow] { QTest::mouseClick(flow->treePage()->nextButton(), Qt::LeftButton); });
        }
        return;
    case 4:
        if (flow && flow->currentPage() == flow->confirmPage()) {
            kpricing::typeTheArea(flow, QStringLiteral("1200"));
            step = 5;
            QTest::mouseClick(flow->confirmPage()->nextButton(), Qt::LeftButton);
        }
        return;
    case 5:
        if (flow && flow->resultsShown()) {
            step = 6;
            QTest::mouseClick(flow->resultPage()->m_resultPromptLabel, Qt::LeftButton);
        }
        return;
    }
}

void comparisonRoad(int &step)
{
    QWidget *modal = QApplication::activeModalWidget();
    KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
    if (step < 6)
        return sampleToItsResults(step, modal, flow);
    switch (step) {
    case 6: // the result page: 横向对比
        if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
            step = 7;
            later([flow] {
                flow->secondWebFrame()->runScript(QStringLiteral(
                    "var b = document.querySelectorAll('.kws-commands button');"
                    "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '横向对比') b[i].click();"));
            });
        }
        return;
    case 7: // the sample and every fault at once
        if (answerFileDialog(modal, comparedFiles(), QStringLiteral("01-compare-chooser")))
            step = 8;
        return;
    case 8: // every file has ended: one box names each that did not open
        if (auto *box = qobject_cast<KMXHXDBConfirmDlg *>(modal); ready(box)) {
            QApplication::processEvents();
            shot(QStringLiteral("02-compare-files-not-opened"));
            const QString text = box->askTitle()->text() + QLatin1Char('|') + box->askDesc()->text();
            expectSays(text, QStringList{QStringLiteral("以下文件无法加入对比")} + comparedFaults(), QStringLiteral("centre"));
            expectNoInternalNames(text);
            EXPECT_FALSE(text.contains(QStringLiteral("beijing.KCE5：工程文件已损坏"))) << qPrintable(text);
            step = 9;
            later([box] { QTest::mouseClick(box->okButton(), Qt::LeftButton); });
        }
        return;
    case 9: // 重新选择: the chooser over the centre, which keeps its rows and their reasons
        if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog) && centreShown()) {
            KMXCompareCenterWidget *centre = centreShown();
            const QList<KMXProcessItem *> rows = centre->findChildren<KMXProcessItem *>();
            EXPECT_EQ(rows.size(), comparedFiles().size());
            shot(QStringLiteral("03-compare-chooser-again"));
            step = 10;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
        return;
    case 10:
        if (!modal && centreShown()) {
            KMXMain *main = visibleTopLevel<KMXMain>();
            main->raise();
            main->activateWindow();
            shot(QStringLiteral("04-centre-after-the-box"));
            step = 11;
            later([main] {
                QTest::mouseClick(main->m_closeButton, Qt::LeftButton);
                say(QStringLiteral("closed"));
            });
        }
        return;
    default:
        // Whatever the close asks the user confirms; the results are not saved.
        if (KMXBrokenNetWidget *box = shownBox()) {
            const bool savePrompt = box->m_popTitleLabel->text() == QStringLiteral("保存提示");
            later([box, savePrompt] { (savePrompt ? box->m_secondBtn : box->m_firstBtn)->click(); });
        } else if (auto *confirm = qobject_cast<KMXHXDBConfirmDlg *>(modal); ready(confirm)) {
            later([confirm] { confirm->okButton()->click(); });
        }
        return;
    }
}

// ---- the comparison centre's calculation page ----

// The pricing sample to its result page, then 横向对比 twice: first with the sample, a copy of it
// and a file whose unit is damaged (the first panel names it), calculated while the template
// service answers 500; then with the two, calculated while the service has gone. Each box names
// the file and says what failed and why, over the centre's window, which is in front.

// The result page's 横向对比.
void compareFromTheResultPage(KMXValuaWidget *flow)
{
    later([flow] {
        flow->raise();
        flow->activateWindow();
        flow->secondWebFrame()->runScript(QStringLiteral(
            "var b = document.querySelectorAll('.kws-commands button');"
            "for (var i = 0; i < b.length; ++i) if (b[i].textContent == '横向对比') b[i].click();"));
    });
}

// The centre with `count` projects opened, the second renamed apart and a category chosen: its
// start button ready.
KMXCompareCenterWidget *centreReadyToStart(int count)
{
    KMXCompareCenterWidget *centre = !QApplication::activeModalWidget() ? centreShown() : nullptr;
    if (!centre)
        return nullptr;
    const auto states = centre->firstPanel()->states();
    int opened = 0;
    for (const int v : states)
        opened += v == KMXFirstPanelWidget::Opened ? 1 : 0;
    if (opened != count)
        return nullptr;
    // The copy's name is the sample's: the user names the later one apart.
    KMXProcessItem *same = nullptr;
    for (KMXProcessItem *row : centre->firstPanel()->findChildren<KMXProcessItem *>())
        if (row->hasSameName())
            same = row;
    if (same)
        same->nameField()->editor()->setText(QStringLiteral("示例工程（二）"));
    if (!centre->startButton()->isEnabled())
        kpricing::chooseCategory(centre->categorySelector(), QStringLiteral("住宅"));
    return centre->startButton()->isEnabled() ? centre : nullptr;
}

// The calculation page's box, once it is up, over the centre's window.
KMXHXDBConfirmDlg *calculationBox()
{
    auto *box = qobject_cast<KMXHXDBConfirmDlg *>(QApplication::activeModalWidget());
    KMXCompareCenterWidget *centre = centreShown();
    if (!ready(box) || !centre || centre->currentPage() != 1)
        return nullptr;
    return box;
}

// The box's text and each failed row's, checked; the box offers 重试 and 关闭 and belongs to the
// centre's window.
void expectCalculationFault(KMXHXDBConfirmDlg *box, const QString &why, const QString &name)
{
    KMXCompareCenterWidget *centre = centreShown();
    const QString text = box->askTitle()->text() + QLatin1Char('|') + box->askDesc()->text();
    expectSays(text, {QStringLiteral("读取指标模板失败，无法计算"), why}, name);
    EXPECT_FALSE(text.contains(QStringLiteral("网络中断"))) << qPrintable(text);
    // The failed project's file named with the reason, and its row saying the same.
    KMXHXCalculateFrame *frame = centre->calculateFrame();
    int failedRows = 0;
    for (const QString &id : frame->states().keys()) {
        KMXProcessItem *row = frame->panel()->item(id);
        if (!row || !row->hasError())
            continue;
        ++failedRows;
        EXPECT_EQ(row->errorMessageLabel()->text(), QStringLiteral("读取指标模板失败：") + why);
        const QString file = g_mapCompareFullFileNames.value(centre->compareWinId()).value(id);
        EXPECT_TRUE(text.contains(file + QStringLiteral("：") + why)) << qPrintable(text);
    }
    EXPECT_GE(failedRows, 1);
    EXPECT_EQ(box->okButton()->objectName(), QStringLiteral("retryButton"));
    EXPECT_FALSE(box->cancelButton()->isHidden());
    EXPECT_EQ(box->parentWidget(), centre->window()) << "the box over the centre's window";
    // The page under the box, as it is drawn.
    centre->window()->grab().save(state().shots + QLatin1Char('/') + name + QStringLiteral("-page.png"));
}

void comparisonCalculationRoad(int &step)
{
    QWidget *modal = QApplication::activeModalWidget();
    KMXValuaWidget *flow = visibleTopLevel<KMXValuaWidget>();
    if (step < 6)
        return sampleToItsResults(step, modal, flow);
    switch (step) {
    case 6:
        if (flow && flow->secondWebFrame()->page()->mainFrame()->toHtml().contains(QStringLiteral("横向对比"))) {
            step = 7;
            compareFromTheResultPage(flow);
        }
        return;
    case 7: // the sample, its copy and a file whose unit is damaged
        if (answerFileDialog(modal, {path(QStringLiteral("sample.KCE5")), path(QStringLiteral("second.KCE5")), path(QStringLiteral("noise.KCE5"))},
                             QStringLiteral("01-compare-chooser")))
            step = 8;
        return;
    case 8: // the first panel names the damaged unit, over the centre's window in front
        if (auto *box = qobject_cast<KMXHXDBConfirmDlg *>(modal); ready(box) && centreShown()) {
            shot(QStringLiteral("02-damaged-unit-box"));
            const QString text = box->askTitle()->text() + QLatin1Char('|') + box->askDesc()->text();
            expectSays(text,
                       {QStringLiteral("以下文件无法加入对比"),
                        QStringLiteral("noise.KCE5：单位工程 %1 的数据已损坏，无法读取").arg(QString::fromUtf8(kpricing::kUnitAName))},
                       QStringLiteral("damaged unit"));
            EXPECT_EQ(box->parentWidget(), centreShown()->window()) << "the box over the centre's window";
            step = 9;
            // 取消: the comparison goes on with the two that opened.
            later([box] { QTest::mouseClick(box->cancelButton(), Qt::LeftButton); });
        }
        return;
    case 9: // the two opened, the damaged one's row says why; the template service answers 500
        if (KMXCompareCenterWidget *centre = centreReadyToStart(2)) {
            shot(QStringLiteral("03-centre-before-the-start"));
            g_standin->clearFaults();
            g_standin->scriptFault(QStringLiteral("api/ndb!commonpbsdata.do"), KWsFault::Http500, 4);
            step = 10;
            later([centre] { QTest::mouseClick(centre->startButton(), Qt::LeftButton); });
        }
        return;
    case 10:
        if (KMXHXDBConfirmDlg *box = calculationBox()) {
            QApplication::processEvents();
            shot(QStringLiteral("04-template-500-box"));
            expectCalculationFault(box, QStringLiteral("服务返回了错误（HTTP 500）"), QStringLiteral("04b-template-500"));
            step = 101;
            later([box] { QTest::mouseClick(box->cancelButton(), Qt::LeftButton); });
        }
        return;
    case 101: // 关闭: the centre stays on its rows with 开始对比; the user closes the comparison's tab
        if (KMXCompareCenterWidget *centre = !modal ? centreShown() : nullptr;
            centre && centre->currentPage() == 1 && !centre->startButton()->isHidden()) {
            shot(QStringLiteral("04c-closed-start-offered"));
            EXPECT_EQ(centre->startButton()->text(), QStringLiteral("开始对比"));
            KMXMain *main = visibleTopLevel<KMXMain>();
            KMXTabBar *tabs = main->titleFrame()->tabBar();
            QWidget *close = tabs->count() == 1 ? tabs->tabButton(0, QTabBar::RightSide) : nullptr;
            if (!close)
                stuck(step, QStringLiteral("no close button on the comparison's tab"));
            step = 102;
            later([close] { QTest::mouseClick(close, Qt::LeftButton); });
        }
        return;
    case 102: // 确认要结束对比？ while its jobs are there
        if (auto *confirm = qobject_cast<KMXHXDBConfirmDlg *>(modal); ready(confirm)) {
            shot(QStringLiteral("04d-end-the-comparison"));
            step = 11;
            later([confirm] { QTest::mouseClick(confirm->okButton(), Qt::LeftButton); });
        } else if (!modal && !centreShown()) {
            step = 11;
        }
        return;
    case 11: // the comparison has ended; the pricing window stays: 横向对比 again
        if (!modal && !centreShown() && flow && flow->resultsShown()) {
            g_standin->clearFaults();
            shot(QStringLiteral("05-after-the-500"));
            step = 12;
            compareFromTheResultPage(flow);
        }
        return;
    case 12:
        if (answerFileDialog(modal, {path(QStringLiteral("sample.KCE5")), path(QStringLiteral("second.KCE5"))}))
            step = 13;
        return;
    case 13: // both opened: the service goes away before the start
        if (KMXCompareCenterWidget *centre = centreReadyToStart(2)) {
            g_standin->stop();
            step = 14;
            later([centre] { QTest::mouseClick(centre->startButton(), Qt::LeftButton); });
        }
        return;
    case 14:
        if (KMXHXDBConfirmDlg *box = calculationBox()) {
            QApplication::processEvents();
            shot(QStringLiteral("06-service-away-box"));
            expectCalculationFault(box, QStringLiteral("服务没有应答（连接被拒绝）"), QStringLiteral("06b-service-away"));
            // The service back on its port; 重试.
            QString error;
            EXPECT_TRUE(g_standin->start(&error)) << qPrintable(error);
            step = 15;
            later([box] { QTest::mouseClick(box->okButton(), Qt::LeftButton); });
        }
        return;
    case 15: // 重试 with the service back: the comparison's result
        if (KMXMain *main = !modal ? visibleTopLevel<KMXMain>() : nullptr) {
            const QList<KMXCompareResultWidget *> all = main->findChildren<KMXCompareResultWidget *>();
            if (std::none_of(all.cbegin(), all.cend(), [](KMXCompareResultWidget *r) { return r->isVisible(); }))
                return;
            shot(QStringLiteral("07-result-after-retry"));
            step = 16;
            later([main] {
                QTest::mouseClick(main->m_closeButton, Qt::LeftButton);
                say(QStringLiteral("closed"));
            });
        }
        return;
    default:
        // Whatever the close asks the user confirms; the results are not saved.
        if (KMXBrokenNetWidget *box = shownBox()) {
            const bool savePrompt = box->m_popTitleLabel->text() == QStringLiteral("保存提示");
            later([box, savePrompt] { (savePrompt ? box->m_secondBtn : box->m_firstBtn)->click(); });
        } else if (auto *confirm = qobject_cast<KMXHXDBConfirmDlg *>(modal); ready(confirm)) {
            later([confirm] { confirm->okButton()->click(); });
        }
        return;
    }
}

// ---- -diff ----

void diffRoad(int &step)
{
    auto *view = visibleTopLevel<KDiffViewTest>();
    QWidget *modal = QApplication::activeModalWidget();
    auto *open = view ? view->findChild<QPushButton *>(QStringLiteral("pushButton_Open")) : nullptr;
    switch (step) {
    case 0:
        if (ready(view) && !modal && open) {
            step = 1;
            later([open] { QTest::mouseClick(open, Qt::LeftButton); });
        }
        return;
    case 1:
        if (answerFileDialog(modal, comparedFiles(), QStringLiteral("01-diff-chooser")))
            step = 2;
        return;
    case 2: // one box names each file that did not open
        if (auto *box = qobject_cast<KDiffQuestionDlg *>(modal); ready(box)) {
            shot(QStringLiteral("02-diff-files-not-opened"));
            // Files of one reason stand together, their names joined.
            QString text = box->findChild<QLabel *>(QStringLiteral("labelMsg"))->text();
            text.replace(QLatin1Char('\n'), QStringLiteral("："));
            text.replace(QStringLiteral("noise.KCE5、third.KCE5："), QStringLiteral("noise.KCE5：third.KCE5："));
            QStringList says = comparedFaults();
            says.replaceInStrings(QStringLiteral("noise.KCE5："), QStringLiteral("third.KCE5："));
            expectSays(text, says, QStringLiteral("diff"));
            expectNoInternalNames(text);
            EXPECT_TRUE(text.contains(QStringLiteral("noise.KCE5："))) << qPrintable(text);
            step = 3;
            auto *ok = box->findChild<QPushButton *>(QStringLiteral("pushButtonOK"));
            later([ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        }
        return;
    case 3: // the projects' page with the sample alone; 打开 leads to the chooser again
        if (view && !modal && view->pageStack()->currentWidget() == view->editPage()
            && view->editPage()->pageData()->projCount() == 1) {
            shot(QStringLiteral("03-diff-projects-after-the-box"));
            step = 4;
            later([open] { QTest::mouseClick(open, Qt::LeftButton); });
        }
        return;
    case 4:
        if (auto *dialog = qobject_cast<QFileDialog *>(modal); ready(dialog)) {
            shot(QStringLiteral("04-diff-chooser-again"));
            step = 5;
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
        return;
    case 5:
        if (view && !modal) {
            step = 6;
            later([view] {
                view->close();
                say(QStringLiteral("closed"));
            });
        }
        return;
    default:
        if (auto *box = qobject_cast<KDiffQuestionDlg *>(modal); ready(box))
            if (auto *ok = box->findChild<QPushButton *>(QStringLiteral("pushButtonOK")))
                later([ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        return;
    }
}

// ---- -kce ----

struct KceCase {
    QString name;
    QStringList says; // empty: the file is shown, with no box
};

const QList<KceCase> &kceCases()
{
    const QString unitA = QString::fromUtf8(kpricing::kUnitAName);
    static const QList<KceCase> cases{
        {QStringLiteral("text.KCE5"), {QStringLiteral("无法读取计价文件 text.KCE5"), QStringLiteral("这不是计价文件")}},
        {QStringLiteral("project.KRB"), {QStringLiteral("无法读取计价文件 project.KRB"), QStringLiteral("这是钢筋算量工程文件，不是计价文件")}},
        {QStringLiteral("half.KCE5"), {QStringLiteral("无法读取计价文件 half.KCE5"), QStringLiteral("文件在结尾之前就断了")}},
        {QStringLiteral("empty.KCE5"), {QStringLiteral("无法读取计价文件 empty.KCE5"), QStringLiteral("计价文件是空的")}},
        {QStringLiteral("noise.KCE5"),
         {QStringLiteral("noise.KCE5"), QStringLiteral("单位工程 %1 的数据已损坏，无法读取").arg(unitA)}},
        {QStringLiteral("third.KCE5"),
         {QStringLiteral("third.KCE5"), QStringLiteral("单位工程 %1 的数据已损坏，无法读取").arg(unitA)}},
        // The viewer lists tables: a unit without its summary is whole and shown.
        {QStringLiteral("nosummary.KCE5"), {}},
        {QStringLiteral("beijing.KCE5"), {}},
    };
    return cases;
}

void kceRoad(int &step)
{
    static int at = 0;
    auto *view = visibleTopLevel<KKCEMainView>();
    QWidget *modal = QApplication::activeModalWidget();
    const KceCase &c = kceCases().at(qMin(at, kceCases().size() - 1));
    const QString number = QStringLiteral("%1").arg(at + 1, 2, 10, QLatin1Char('0'));
    switch (step) {
    case 0: // 打开文件
        if (ready(view) && !modal) {
            step = 1;
            QPushButton *open = view->m_openFileButton;
            later([open] { QTest::mouseClick(open, Qt::LeftButton); });
        }
        return;
    case 1:
        if (answerFileDialog(modal, {path(c.name)}))
            step = c.says.isEmpty() ? 3 : 2;
        return;
    case 2: // the box says why; the viewer keeps what it showed
        if (auto *box = qobject_cast<QMessageBox *>(modal); ready(box)) {
            shot(number + QStringLiteral("a-") + c.name + QStringLiteral("-box"));
            expectSays(box->text(), c.says, c.name);
            step = 3;
            later([box] { box->accept(); });
        }
        return;
    case 3: // the box gone: the viewer repaints where it stood
        if (view && !modal && !visibleTopLevel<QMessageBox>())
            step = 30;
        return;
    case 30: // the viewer, ready for the next file
        if (view && !modal) {
            // The tax sample's items have neither code nor name: opened, they show what they hold.
            if (c.name == QLatin1String("beijing.KCE5"))
                if (auto *page = qobject_cast<KKCETemplateView *>(view->currentPage())) {
                    page->m_treeWidget->expandAll();
                    QApplication::processEvents();
                    const QStringList rows = [&] {
                        QStringList out;
                        for (QTreeWidgetItemIterator it(page->m_treeWidget); *it; ++it)
                            out << (*it)->text(0);
                        return out;
                    }();
                    EXPECT_TRUE(rows.contains(QStringLiteral("清单项（BQItemID 0，无编码和名称）OverheadAmount 50，ProfitAmount 30")))
                        << qPrintable(rows.join(QLatin1Char('|')));
                    EXPECT_FALSE(rows.contains(QString())) << "no blank row";
                }
            shot(number + QStringLiteral("b-") + c.name + QStringLiteral("-viewer"));
            if (++at < kceCases().size()) {
                step = 0;
                return;
            }
            step = 40;
            later([view] {
                view->close();
                say(QStringLiteral("closed"));
            });
        }
        return;
    default:
        return;
    }
}

// ---- running the program ----

bool onDisplay()
{
    return !qEnvironmentVariableIsEmpty("KTB_SCREENS_DIR") && qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen");
}

// The program in this process, in the mode of `mode` ("" for the login), against a stand-in of its
// own, played by `road`; its exit code.
void runTheProgram(const std::function<void(int &)> &road, const char *mode)
{
    state().shots = shelltest::emptiedScreensFolder();
    // The program's single-instance lock lies in these folders and is released only as the
    // process ends: they go after it, at exit.
    static QTemporaryDir *home = shelltest::folderUntilExit();
    shelltest::usePrivateFoldersHere(home->path());
    g_files = home->filePath(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(g_files));
    ASSERT_NO_FATAL_FAILURE(layOutFiles());
    static KWebServiceStandin standin;
    g_standin = &standin;
    const QString config = home->filePath(QStringLiteral("config.ini"));
    ASSERT_NO_FATAL_FAILURE(shelltest::startStandin(standin, config));
    state().onStuck = [] { standin.stop(); };
    shelltest::stopWithTheApplication(&standin);
    qputenv("KMX_CONFIG_FILE", QFile::encodeName(config));
    g_road = road;
    shelltest::startWithTheNextApplication<&startRoad>();
    static char arg0[] = "KMXMain";
    static char arg1[16];
    qstrncpy(arg1, mode, sizeof arg1);
    static char *argv[] = {arg0, arg1, nullptr};
    const int code = shelltest::runProgramHere(*mode ? 2 : 1, argv);
    standin.stop();
    state().onStuck = nullptr;
    qunsetenv("KMX_CONFIG_FILE");
    say(QStringLiteral("exit %1").arg(code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(state().steps.contains(QStringLiteral("closed"))) << qPrintable(state().steps.join(QLatin1Char('\n')));
}

} // namespace

TEST(EveryFaultNamedTrulyPricingScreens, EachFileTheRoadCannotTakeIsNamedWithItsUnitAndReasonAndLeadsToAnother)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    const QString unitA = QString::fromUtf8(kpricing::kUnitAName);
    const QString choose = QStringLiteral("重新选择");
    Q_UNUSED(choose);
    runTheProgram(oneFileAfterAnother(Road::Pricing,
        {{QStringLiteral("text.KCE5"), {QStringLiteral("这不是计价文件"), QStringLiteral("text.KCE5：文件内容不是计价软件保存的工程")}},
         {QStringLiteral("project.KRB"), {QStringLiteral("这是钢筋算量工程文件，不是计价文件"), QStringLiteral("project.KRB：文件中是钢筋算量工程的数据")}},
         {QStringLiteral("civil.KVQ9"), {QStringLiteral("这是土建算量工程文件，不是计价文件"), QStringLiteral("civil.KVQ9：文件中是土建算量工程的数据")}},
         {QStringLiteral("half.KCE5"), {QStringLiteral("计价文件不完整或已损坏，无法解压"), QStringLiteral("half.KCE5：文件在结尾之前就断了")}},
         {QStringLiteral("empty.KCE5"), {QStringLiteral("计价文件是空的"), QStringLiteral("empty.KCE5：文件里一个字节也没有")}},
         // A bid document cut short: the conversion tool refuses it, the document says why.
         {QStringLiteral("half.xml"),
          {QStringLiteral("计价文件无法打开"),
           QStringLiteral("half.xml：招标文件在第 %1 行之后就断了，可能只复制或下载了一部分").arg(halfBidLastLine())}},
         {QStringLiteral("noise.KCE5"),
          {QStringLiteral("计价文件中有工程数据已损坏，无法读取"),
           QStringLiteral("noise.KCE5：单位工程 %1 的数据已损坏，无法读取").arg(unitA)},
          false},
         {QStringLiteral("third.KCE5"),
          {QStringLiteral("计价文件中有工程数据已损坏，无法读取"),
           QStringLiteral("third.KCE5：单位工程 %1 的数据已损坏，无法读取").arg(unitA)},
          false},
         {QStringLiteral("nosummary.KCE5"),
          {QStringLiteral("计价文件缺少指标计算所需的数据"),
           QStringLiteral("nosummary.KCE5：单位工程 %1 缺少费用汇总表").arg(unitA)},
          false},
         // Whole, and converted by the tax road: it lacks the unit amounts the pricing road reads.
         {QStringLiteral("beijing.KCE5"),
          {QStringLiteral("计价文件缺少指标计算所需的数据"),
           QStringLiteral("beijing.KCE5：工程的工程结构表中没有造价")},
          true}}),
        "");
}

TEST(EveryFaultNamedTrulyCivilScreens, EachFileTheRoadCannotTakeIsNamedWithItsReasonAndLeadsToAnother)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    runTheProgram(oneFileAfterAnother(Road::Civil,
        {{QStringLiteral("text.KVQ9"), {QStringLiteral("这不是土建算量工程文件"), QStringLiteral("text.KVQ9：文件内容不是算量软件保存的工程")}},
         {QStringLiteral("rebar.KVQ9"), {QStringLiteral("这不是土建算量工程文件"), QStringLiteral("rebar.KVQ9：这是钢筋算量工程文件")}},
         {QStringLiteral("sample.KCE5"), {QStringLiteral("这不是土建算量工程文件"), QStringLiteral("sample.KCE5：这是计价文件")}},
         {QStringLiteral("half.KVQ9"), {QStringLiteral("工程文件已损坏，无法读取"), QStringLiteral("half.KVQ9：文件在结尾之前就断了")}},
         {QStringLiteral("empty.KVQ9"), {QStringLiteral("工程文件是空的"), QStringLiteral("empty.KVQ9：文件里一个字节也没有")}},
         {QStringLiteral("noise.KVQ9"), {QStringLiteral("工程文件已损坏，无法读取"), QStringLiteral("noise.KVQ9：工程数据 ProjData.KTB 已损坏，无法读取")}},
         {QStringLiteral("third.KVQ9"), {QStringLiteral("工程文件已损坏，无法读取"), QStringLiteral("third.KVQ9：工程数据 ProjData.KTB 已损坏，无法读取")}},
         {QStringLiteral("nofloor.KVQ9"),
          {QStringLiteral("工程文件缺少指标计算所需的数据"), QStringLiteral("nofloor.KVQ9：工程数据 ProjData.KTB 缺少楼层表（Business.Floor）")}}}),
        "");
}

TEST(EveryFaultNamedTrulyRebarScreens, EachFileTheRoadCannotTakeIsNamedWithItsReasonAndLeadsToAnother)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    runTheProgram(oneFileAfterAnother(Road::Rebar,
        {{QStringLiteral("text.KRB"), {QStringLiteral("这不是钢筋算量工程文件"), QStringLiteral("text.KRB：文件内容不是算量软件保存的工程")}},
         {QStringLiteral("civil.KRB"), {QStringLiteral("这不是钢筋算量工程文件"), QStringLiteral("civil.KRB：这是土建算量工程文件")}},
         {QStringLiteral("sample.KCE5"), {QStringLiteral("这不是钢筋算量工程文件"), QStringLiteral("sample.KCE5：这是计价文件")}},
         {QStringLiteral("half.KRB"), {QStringLiteral("工程文件已损坏，无法读取"), QStringLiteral("half.KRB：文件在结尾之前就断了")}},
         {QStringLiteral("empty.KRB"), {QStringLiteral("工程文件是空的"), QStringLiteral("empty.KRB：文件里一个字节也没有")}},
         {QStringLiteral("noise.KRB"), {QStringLiteral("工程文件已损坏，无法读取"), QStringLiteral("noise.KRB：工程数据 PROJDATA.KTB 已损坏，无法读取")}},
         {QStringLiteral("third.KRB"), {QStringLiteral("工程文件已损坏，无法读取"), QStringLiteral("third.KRB：工程数据 PROJDATA.KTB 已损坏，无法读取")}},
         {QStringLiteral("nofloor.KRB"),
          {QStringLiteral("工程文件缺少指标计算所需的数据"), QStringLiteral("nofloor.KRB：工程数据 PROJDATA.KTB 缺少楼层表（Business.Floor）")}}}),
        "");
}

TEST(EveryFaultNamedTrulyComparisonScreens, OneBoxNamesEachFileThatDidNotOpenAndOffersAnother)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    runTheProgram(comparisonRoad, "");
}

TEST(EveryFaultNamedTrulyComparisonCalculationScreens, EachFailedCalculationNamesTheFileAndTheTrueReasonOverTheCentre)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    runTheProgram(comparisonCalculationRoad, "");
}

TEST(EveryFaultNamedTrulyDiffScreens, OneBoxNamesEachFileThatDidNotOpenAndTheProjectsPageStays)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    runTheProgram(diffRoad, "-diff");
}

TEST(EveryFaultNamedTrulyKceScreens, EachFileTheViewerCannotShowIsNamedWithItsReasonAndTheViewerStays)
{
    SHELLTEST_PLAY_ALONE();
    if (!onDisplay())
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    runTheProgram(kceRoad, "-kce");
}

} // namespace everyfault_screens_test

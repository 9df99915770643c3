// The bid-node trees of a job and the tree page on which the user ticks the nodes to analyse;
// the result page's cards and counts.
#include "flows/kopenprojfile.h"
#include "ktestsupport.h"
#include "flows/valuation/kmxvaluaresultwidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "kmxclicklabel.h"
#include "kpricingfixtures.h"
#include "kvaltestapp.h"
#include "kwebservicestandin.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvaltree_test {

namespace {

// A job of files, each with a project, a building and units under it.
struct Job {
    // Builds the job and registers it in the global map, where the widgets look it up by uuid; so
    // a Job has to exist before the widget under test. With two units a file holds four nodes:
    // record 1 is the project, 2 the building, 3 and 4 the units, with ids "1001" to "1004". The
    // ids start again in each file, so only file and id together identify a node.
    Job(const QString &uuid, int files, int unitsPerFile = 2)
    {
        data = new KThreadData;
        data->uuid = uuid;
        for (int f = 0; f < files; ++f) {
            auto *file = new KKCEFileData;
            file->fileName = QStringLiteral("file%1.KCE5").arg(f);
            file->fileKind = 2;
            // A node refers to its parent by record number, not by its id string; -1 marks the top
            // node.
            auto add = [file](int record, int parent, const QString &name, int type) {
                auto *n = new KBidNodeData;
                n->recordId = record;
                n->parentId = parent;
                n->bidNodeId = QString::number(1000 + record);
                n->nodeName = name;
                n->nodeType = type;
                file->bidNodes.insert(n->bidNodeId, n);
            };
            add(1, -1, QStringLiteral("项目%1").arg(f), 0);
            add(2, 1, QStringLiteral("1号楼"), 1);
            for (int u = 0; u < unitsPerFile; ++u)
                add(3 + u, 2, QStringLiteral("单位%1").arg(u), 2);
            data->fileDatas.insert(QStringLiteral("/data/") + file->fileName, file);
        }
        g_pMapThreadData->insert(uuid, data);
    }
    // Takes the job out of the map before freeing it, so that no lookup can return a dangling
    // pointer. In the tests the Job is declared before the widgets, which are therefore destroyed
    // first.
    ~Job()
    {
        g_pMapThreadData->remove(data->uuid);
        delete data;
    }
    KThreadData *data;
};

// Compares the text of column 0 at every depth and gives the first match, or null if there is
// none. A name that occurs twice in one tree would make the choice depend on the search order.
QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &name)
{
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks the item's check box as a user does.
void clickCheck(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // The item's rectangle is in viewport coordinates, so the item has to be scrolled into view
    // first or the click could land outside the visible area.
    tree->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(item);
    // The style reserves room for a check box only when this feature is set; without it the
    // rectangle asked for below would have no usable centre.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    option.showDecorationSelected = true;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Relies on a click on the root passing its state down to the nodes below. The root is clicked
// only when fully ticked, since a click on an unticked one would tick everything.
void untickAll(KMXTreeFrame *frame)
{
    QTreeWidget *tree = frame->treeWidget();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    if (root->checkState(0) == Qt::Checked)
        clickCheck(tree, root);
    // A failed ASSERT in a helper leaves only the helper: the test is marked as failed but its
    // next lines still run.
    ASSERT_EQ(root->checkState(0), Qt::Unchecked);
}

} // namespace

TEST(FlowsValuaTree, OneTreePerFileStackedExactlyAsHighAsTheirSum)
{
    Job job(QStringLiteral("tree-1"), 3);
    KMXValuaTree stack(QStringLiteral("tree-1"));
    ASSERT_EQ(stack.trees().size(), 3);
    int sum = 0;
    for (KMXTreeFrame *t : stack.trees())
        sum += t->height();
    EXPECT_EQ(stack.height(), sum);
    // Equal minimum and maximum heights mean that a layout can neither stretch nor squeeze the
    // stack.
    EXPECT_EQ(stack.minimumHeight(), sum);
    EXPECT_EQ(stack.maximumHeight(), sum);
    // The trees come in the order of the files, so the third one belongs to file2.
    EXPECT_TRUE(findItem(stack.trees().at(2)->treeWidget(), QStringLiteral("file2.KCE5")));

    // Without job data the stack is empty and not fixed.
    KMXValuaTree empty(QStringLiteral("no-such-job"));
    EXPECT_TRUE(empty.trees().isEmpty());
    // QWIDGETSIZE_MAX is Qt's default maximum, which shows that no height was fixed.
    EXPECT_EQ(empty.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(empty.hasChecked(QStringLiteral("no-such-job")));
}

// A file name of 200 characters: the tree shows it on one line, shortened visibly in the middle
// with its end kept and the whole name in the tool tip, and every unit below it stays in sight.
TEST(NothingCutOrOverlapping, ALongFileNameIsShortenedAndEveryUnitStaysInSight)
{
    kvaltest::ensureApp();
    Job job(QStringLiteral("tree-long"), 1);
    // 100 wide characters, 95 narrow ones and the 5 of ".KCE5" make 200, so shortening has to
    // measure pixels of mixed widths.
    const QString name = QString(100, QChar(0x5EFA)) + QString(95, QLatin1Char('x')) + QStringLiteral(".KCE5");
    ASSERT_EQ(name.size(), 200);
    // Renamed before the stack is built from the job. The map key keeps the old short path; only
    // the name shown changes.
    job.data->fileDatas.begin().value()->fileName = name;
    KMXValuaTree stack(QStringLiteral("tree-long"));
    stack.show();
    ASSERT_EQ(stack.trees().size(), 1);
    QTreeWidget *tree = stack.trees().first()->treeWidget();
    QTreeWidgetItem *root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // U+2026 is the ellipsis that marks the place where the text was shortened.
    EXPECT_TRUE(root->text(0).contains(QChar(0x2026))) << root->text(0).toStdString();
    EXPECT_TRUE(root->text(0).endsWith(QStringLiteral(".KCE5")));
    EXPECT_EQ(root->toolTip(0), name);
    EXPECT_LE(QFontMetrics(root->font(0)).horizontalAdvance(root->text(0)), tree->columnWidth(0));
    for (const char *unit : {"项目0", "1号楼", "单位0", "单位1"}) {
        QTreeWidgetItem *item = findItem(tree, QString::fromUtf8(unit));
        ASSERT_NE(item, nullptr) << unit;
        // The whole row has to lie inside the viewport, so a unit that could only be reached by
        // scrolling would fail here.
        EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualItemRect(item))) << unit;
    }
}

TEST(FlowsValuaTree, ATickInTheLastFileIsEnoughAndEveryFilesNodesAreWritten)
{
    Job job(QStringLiteral("tree-2"), 3);
    KMXValuaTree stack(QStringLiteral("tree-2"));
    stack.show();
    QSignalSpy clicked(&stack, &KMXValuaTree::sig_treeItemClicked);
    // Set after the trees were built, so these marks exist only in the job data and disagree with
    // what the trees show once they are unticked.
    for (KBidNodeData *n : job.data->fileDatas.value(QStringLiteral("/data/file0.KCE5"))->bidNodes)
        n->checked = true; // stale ticks of an earlier pass
    for (KMXTreeFrame *t : stack.trees())
        untickAll(t);
    // False although file0's nodes are marked in the data: the answer comes from the check boxes.
    EXPECT_FALSE(stack.hasChecked(QStringLiteral("tree-2")));
    QTreeWidget *last = stack.trees().at(2)->treeWidget();
    clickCheck(last, findItem(last, QStringLiteral("单位1")));
    // Three root clicks in untickAll and one on the unit make four. This also shows that every
    // tree started ticked, as untickAll would otherwise have skipped its root. More signals than
    // clicks are allowed.
    EXPECT_GE(clicked.count(), 4);

    // Another job's uuid gets false even while a unit is ticked here.
    EXPECT_FALSE(stack.hasChecked(QStringLiteral("other")));
    EXPECT_TRUE(stack.hasChecked(QStringLiteral("tree-2")));
    // hasChecked also writes the ticks back to the job data. Of the 3 x 4 = 12 nodes only the
    // clicked unit may be marked: file0's stale marks have to be cleared, and the unit's own
    // building and project stay unmarked.
    for (auto it = job.data->fileDatas.cbegin(); it != job.data->fileDatas.cend(); ++it) {
        for (KBidNodeData *n : it.value()->bidNodes) {
            const bool expected = it.value()->fileName == QStringLiteral("file2.KCE5") && n->nodeName == QStringLiteral("单位1");
            EXPECT_EQ(n->checked, expected) << it.value()->fileName.toStdString() << " " << n->nodeName.toStdString();
        }
    }
}

TEST(FlowsValuaTreeFrame, ForeignJobBuildsNothingAndNextWithoutTicksOnlyExplains)
{
    // Five files make the trees higher than the 569 pixels of the scroll area, which the scroll
    // bar checks below need.
    Job job(QStringLiteral("page-1"), 5);
    KMXValuaTreeFrame page(QStringLiteral("page-1"));
    QSignalSpy steps(&page, &KMXValuaTreeFrame::sig_sendCalStepNum);
    QSignalSpy next(&page, &KMXValuaTreeFrame::sig_clickNextBtn);
    QSignalSpy query(&page, &KMXValuaTreeFrame::sig_nextGetQueryData);
    // A foreign uuid is not an error: the call returns true but creates no tree and reports no
    // progress.
    EXPECT_TRUE(page.loadTree(QStringLiteral("page-2")));
    EXPECT_FALSE(page.tree());
    EXPECT_EQ(steps.count(), 0);

    EXPECT_TRUE(page.loadTree(QStringLiteral("page-1")));
    ASSERT_EQ(steps.count(), 1);
    // The arguments are the uuid, step 0 and 100 percent.
    EXPECT_EQ(steps.at(0), (QList<QVariant>{QStringLiteral("page-1"), 0, 100}));
    page.resize(1000, 600);
    page.show();
    // The left frame is 100 higher than the trees and scrolls only up and down.
    EXPECT_EQ(page.leftFrame()->height(), page.tree()->height() + 100);
    EXPECT_EQ(page.scrollArea()->size(), QSize(842, 569));
    EXPECT_EQ(page.scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(page.scrollArea()->widget(), page.leftFrame());
    EXPECT_GT(page.leftFrame()->height(), 569);
    EXPECT_GT(page.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(page.scrollArea()->horizontalScrollBar()->isVisible());

    // A second build for the job replaces the first set.
    QScrollArea *first = page.scrollArea();
    // A QPointer turns null when its object is destroyed, so the old area must already be gone
    // when loadTree returns, not merely hidden or replaced in the layout.
    QPointer<QScrollArea> firstGuard(first);
    page.loadTree(QStringLiteral("page-1"));
    EXPECT_TRUE(firstGuard.isNull());
    EXPECT_EQ(page.findChildren<QScrollArea *>().size(), 1);
    EXPECT_EQ(page.findChildren<KMXValuaTree *>().size(), 1);
    EXPECT_EQ(page.findChildren<QPushButton *>(QStringLiteral("btn")).size(), 1);

    // The trees are fetched again, because the second build destroyed the earlier ones.
    for (KMXTreeFrame *t : page.tree()->trees())
        untickAll(t);
    kvaltest::modalWindows().clear();
    // Drops the progress of the second build, so that the count of 0 below speaks for the click
    // alone.
    steps.clear();
    // The box that opens is answered by the default modal answerer, so the click returns without
    // anyone closing it.
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    ASSERT_EQ(kvaltest::modalWindows().size(), 1);
    EXPECT_EQ(kvaltest::modalWindows().at(0),
              QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|请至少选择一个工程文件才能计算|可选择项目、单项或单位工程分析指标"));
    EXPECT_EQ(next.count(), 0);
    EXPECT_EQ(query.count(), 0);
    EXPECT_EQ(steps.count(), 0);
}

TEST(FlowsTreePageUser, SampleJobShowsItsNodesAndAClickedUnitGoesOnToTheQuery)
{
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    // The globals changed here are shared by the whole test program; the address is put back at
    // the end.
    const QString savedUrl = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    g_strAppPath = QStringLiteral(KMX_BIN);
    g_mapProjCity.insert(QStringLiteral("flows"), QStringLiteral("flows"));
    // The opener is created while the name points to a library that does not exist, and the right
    // name is set only afterwards. A name kept from construction would be the wrong one.
    g_strExtractorDllName = QStringLiteral("NoSuchExtractor.dll");
    KOpenProjFile opener;
    g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
    QSignalSpy opened(&opener, &KOpenProjFile::sig_openKCE5FileOk);
    QStringList readJobs;
    // The centre outlives the test: the listeners, made after what they fill, go before it
    // however the test ends.
    QObject readListener;
    // Connected before the file is opened, so the notice cannot be missed. The context object
    // makes the lambda run in the test's thread even if the signal comes from another.
    auto readConnection =
        QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_getFileDataOK, &readListener, [&](const QString &u) { readJobs << u; });
    opener.openKCE5File(QStringLiteral(KMX_PRICING_FIXTURES) + QStringLiteral("/sample.KCE5"));
    // Checked without waiting: the opener must announce the job before openKCE5File returns. The
    // file's data arrives later and is waited for below.
    ASSERT_EQ(opened.count(), 1);
    const QString uuid = opened.at(0).at(0).toString();
    ASSERT_TRUE(ktest::waitFor([&] { return readJobs.contains(uuid); }));
    QObject::disconnect(readConnection);
    KThreadData *data = g_pMapThreadData->value(uuid);
    ASSERT_TRUE(data);

    // The page of the job, as the flow window shows it once the file is read.
    KMXValuaTreeFrame page(uuid);
    // One list takes all three signals, so it shows their order as well as their arrival. For
    // "next" and "query" the first number is 1 if the uuid is this job's and 0 if not; progress of
    // other jobs is left out.
    QStringList order;
    QObject orderListener;
    auto c1 = QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_clickedNextBtn, &orderListener,
                               [&](const QString &u, int step) { order << QStringLiteral("next %1 %2").arg(u == uuid).arg(step); });
    auto c2 = QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_nextGetQueryData, &orderListener,
                               [&](const QString &u) { order << QStringLiteral("query %1").arg(u == uuid); });
    auto c3 = QObject::connect(g_pNoticeBoard, qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum),
                               &orderListener, [&](const QString &u, int step, int percent) {
                                   if (u == uuid)
                                       order << QStringLiteral("progress %1 %2").arg(step).arg(percent);
                               });
    // The job's own thread must not start the query on our signal: it is ours to check.
    ASSERT_TRUE(page.loadTree(uuid));
    page.resize(1000, 600);
    page.show();
    ASSERT_EQ(page.tree()->trees().size(), 1);
    QTreeWidget *tree = page.tree()->trees().at(0)->treeWidget();
    // Each name is shown whole in its column; the key column, a copy of the id, is not shown.
    EXPECT_TRUE(tree->isColumnHidden(2));
    for (const char *name : {kpricing::kProjectName, kpricing::kBuildingName, kpricing::kUnitAName, kpricing::kUnitBName}) {
        QTreeWidgetItem *it = findItem(tree, QString::fromUtf8(name));
        ASSERT_TRUE(it) << name;
        const QRect cell = tree->visualItemRect(it);
        // The room for a name is the column width less the item's indentation against the first
        // row, less 40 pixels kept in reserve. A column of 300 with an item indented by 60 leaves
        // 300 - 60 - 40 = 200.
        const int room = tree->columnWidth(0) - (cell.left() - tree->visualRect(tree->model()->index(0, 0)).left()) - 40;
        EXPECT_LE(tree->fontMetrics().horizontalAdvance(it->text(0)), room) << name;
        EXPECT_EQ(it->text(2), it->text(1)) << name;
    }
    // The unit has to start unticked, because the click below toggles it.
    untickAll(page.tree()->trees().at(0));
    kvaltest::usageEvents().clear();
    clickCheck(tree, findItem(tree, QString::fromUtf8(kpricing::kUnitAName)));
    EXPECT_EQ(findItem(tree, QString::fromUtf8(kpricing::kUnitAName))->checkState(0), Qt::Checked);
    EXPECT_TRUE(kvaltest::usageEvents().contains(QStringLiteral("kcenodeitemclick")));

    // Forgets the progress sent while the page was loading, so the first entry stems from the
    // click.
    order.clear();
    QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    // At least three, as the job may report further progress once the query has started; only the
    // first three entries are fixed.
    ASSERT_GE(order.size(), 3);
    EXPECT_EQ(order.mid(0, 3), (QStringList{QStringLiteral("next 1 1"), QStringLiteral("query 1"), QStringLiteral("progress 1 18")}));
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);

    // value(0) gives null for an empty list, so a job without files fails the next check instead
    // of crashing.
    const KKCEFileData *file = data->fileDatas.values().value(0);
    ASSERT_TRUE(file);
    const KBidNodeData *unitA = file->bidNodes.value(QString::fromUtf8(kpricing::kUnitANodeId));
    const KBidNodeData *unitB = file->bidNodes.value(QString::fromUtf8(kpricing::kUnitBNodeId));
    ASSERT_TRUE(unitA && unitB);
    // The click on the next button has copied the ticks into the job's own nodes, which is where
    // the query finds them.
    EXPECT_TRUE(unitA->checked);
    EXPECT_FALSE(unitB->checked);

    // The job ends with the test; the opener waits for its thread.
    Q_EMIT g_pNoticeBoard->sig_quit(uuid);
    // value() gives null for a uuid that is no longer in the map, so a thread already removed
    // counts as ended too.
    ASSERT_TRUE(ktest::waitFor([&] { QThread *t = g_mapThread.value(uuid); return !t || t->isFinished(); }));
    opener.deleteFinishedJobs();
    g_mapProjCity.clear();
    g_lstDelThreadID.clear();
    g_strServerUrl = savedUrl;
}

TEST(FlowsValuaResultwidget, CountsAndTheirPlacesFollowTheJob)
{
    auto *data = new KThreadData;
    data->uuid = QStringLiteral("res-1");
    data->checkScore = 100;
    data->problemCount = 7;
    // Five records of which the two of kind 6 are left out: 5, 7 and 8 remain, giving the 3
    // expected below.
    for (int type : {5, 6, 7, 6, 8}) {
        auto *r = new KMatchResultChildRecord;
        r->modeltype = type;
        data->matchResult->results << r;
    }
    g_pMapThreadData->insert(data->uuid, data);
    KMXValuaResultwidget page(QStringLiteral("res-1"));
    page.show();
    QSignalSpy types(&page, &KMXValuaResultwidget::sig_setResultType);
    page.loadCounts();
    EXPECT_EQ(page.m_checkNumLabel->text(), QStringLiteral("100"));
    EXPECT_EQ(page.m_checkNumLabel->geometry(), QRect(315, 135, 64, 30)); // three digits keep the place
    EXPECT_EQ(page.m_checkLabel->pos(), QPoint(354, 250));
    EXPECT_EQ(page.m_checkLabel->text(), QStringLiteral("您的工程很健康"));
    // The number's box grows with its digits: 21 wide for one, 41 for two and 64 for three. Its
    // left edge moves too, from 5 for "7" to 0 for "123" further down.
    EXPECT_EQ(page.m_problemNumLabel->geometry(), QRect(5, 136, 21, 30));
    // The unit text follows the number: 5 + 21 + 2 = 28.
    EXPECT_EQ(page.m_problemSLabel->pos(), QPoint(28, 145));
    EXPECT_EQ(page.m_problemLabel->text(), QStringLiteral("7个指标项有偏差，请点击查看"));
    EXPECT_EQ(page.m_resultNumLabel->text(), QStringLiteral("3")); // kind 6 not counted
    EXPECT_EQ(page.m_resultNumLabel->geometry(), QRect(650, 135, 21, 30));
    EXPECT_EQ(page.m_resultLabel->text(), QStringLiteral("分析出3个指标，请点击查看"));

    // The check card's message shows on hover.
    EXPECT_FALSE(page.m_checkLabel->isVisible());
    // Sent straight to the label, so the result does not depend on where the real pointer is.
    // Enter goes to one label of the card and leave to another, as each of them has to switch the
    // whole card.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(page.m_checkSLabel, &enter);
    EXPECT_TRUE(page.m_checkLabel->isVisible());
    EXPECT_TRUE(page.m_checkIconCLabel->isVisible());
    EXPECT_TRUE(page.m_CheckCLabel->styleSheet().contains(QStringLiteral("ComPriceEnter.png")));
    EXPECT_TRUE(page.styleSheet().contains(QStringLiteral("m_checkPromptLabel")));
    EXPECT_TRUE(page.styleSheet().contains(QStringLiteral("underline")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(page.m_CheckCLabel, &leave);
    EXPECT_FALSE(page.m_checkLabel->isVisible());
    EXPECT_TRUE(page.m_CheckCLabel->styleSheet().contains(QStringLiteral("ComPriceNormal.png")));

    // The first page is not loaded again, so it keeps showing 7 problems; the checks after the
    // clicks rely on that.
    data->checkScore = 87;
    data->problemCount = 123;
    // Nine more counted records bring the result count from 3 to 12, the two-digit case.
    for (int i = 0; i < 9; ++i) {
        auto *r = new KMatchResultChildRecord;
        r->modeltype = 9;
        data->matchResult->results << r;
    }
    KMXValuaResultwidget second(QStringLiteral("res-1"));
    second.loadCounts();
    EXPECT_EQ(second.m_checkNumLabel->geometry(), QRect(320, 135, 41, 30));
    // 320 + 41 + 3 = 364; the result card's unit text follows the same sum, 645 + 41 + 3 = 689.
    EXPECT_EQ(second.m_checkSLabel->pos(), QPoint(364, 145));
    EXPECT_EQ(second.m_problemNumLabel->geometry(), QRect(0, 135, 64, 30));
    EXPECT_EQ(second.m_resultNumLabel->text(), QStringLiteral("12"));
    EXPECT_EQ(second.m_resultNumLabel->geometry(), QRect(645, 135, 41, 30));
    EXPECT_EQ(second.m_resultSLabel->pos(), QPoint(689, 145));
    EXPECT_EQ(second.m_resultLabel->pos(), QPoint(621, 250));

    // Cards ask for their pages; a changed problem count reaches only its own page.
    QTest::mouseClick(page.m_ProblemCLabel, Qt::LeftButton);
    QTest::mouseClick(page.m_checkPromptLabel, Qt::LeftButton);
    QTest::mouseClick(page.m_resultSLabel, Qt::LeftButton);
    ASSERT_EQ(types.count(), 3);
    // The second argument names the page asked for: 0 for the problem card, 1 for the check card
    // and 2 for the result card, in the order of the clicks.
    EXPECT_EQ(types.at(0).at(1).toInt(), 0);
    EXPECT_EQ(types.at(1).at(1).toInt(), 1);
    EXPECT_EQ(types.at(2).at(1).toInt(), 2);
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(QStringLiteral("res-2"), QStringLiteral("55"));
    EXPECT_EQ(page.m_problemNumLabel->text(), QStringLiteral("7"));
    // Sender and page share a thread, so the slot has run by the time the emit returns and no
    // waiting is needed.
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(QStringLiteral("res-1"), QStringLiteral("55"));
    EXPECT_EQ(page.m_problemNumLabel->text(), QStringLiteral("55"));

    // A uuid without job data has to give zeros rather than a crash or empty labels.
    KMXValuaResultwidget none(QStringLiteral("res-none"));
    none.loadCounts();
    EXPECT_EQ(none.m_checkNumLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(none.m_resultNumLabel->text(), QStringLiteral("0"));

    // The pages live until the end of the test, longer than the data, so the job leaves the map
    // before it is freed.
    g_pMapThreadData->remove(data->uuid);
    delete data;
}

} // namespace kvaltree_test

// The frameless dialog base, the pop-up base, the message box and the small widgets.
#include "shelltestsupport.h"

#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"
#include "widgets/kmxiconlineedit.h"
#include "widgets/kmxtooltip.h"
#include "widgets/kmxtreeframe.h"
#include "widgets/kyjbasewindow.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace basewindows_test {

namespace {

// Plays one whole drag. press is in the title bar's coordinates, globalTarget in the screen's.
void pressAndMove(KYJBaseWindow &window, const QPoint &press, const QPoint &globalTarget)
{
    QTest::mousePress(window.m_titleBar, Qt::LeftButton, Qt::NoModifier, press);
    // The event is built by hand so that it carries an exact screen position and the left button
    // as held. A move has no button of its own, hence NoButton before LeftButton. It goes to the
    // window itself, not to the title bar that took the press.
    QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(globalTarget), globalTarget, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QTest::mouseRelease(window.m_titleBar, Qt::LeftButton, Qt::NoModifier, press);
}

} // namespace

TEST(ShellBaseWindows, TitleIsElidedAndTheToolTipStays)
{
    shelltest::init();
    KYJBaseWindow window;
    const QString longTitle = QStringLiteral("一个非常非常长的工程项目名称用来测试标题栏的省略显示效果");
    window.setTitle(longTitle, 80);
    EXPECT_NE(window.m_titleLabel->text(), longTitle);
    EXPECT_TRUE(window.m_titleLabel->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(window.m_titleLabel->toolTip(), longTitle);
    // A title that fits is shown whole and leaves the tool tip of the earlier, elided one as it
    // was.
    window.setTitle(QStringLiteral("短"), 80);
    EXPECT_EQ(window.m_titleLabel->text(), QStringLiteral("短"));
    EXPECT_EQ(window.m_titleLabel->toolTip(), longTitle);
    // A width of 0 turns eliding off, so the long title comes back in full.
    window.setTitle(longTitle, 0);
    EXPECT_EQ(window.m_titleLabel->text(), longTitle);
    EXPECT_EQ(window.objectName(), QStringLiteral("KYJBaseWindow"));
}

TEST(ShellBaseWindows, DragIsClampedAndNeverWhileMaximised)
{
    shelltest::init();
    KYJBaseWindow window;
    window.resize(300, 200);
    window.move(100, 100);
    window.show();
    const QPoint press(150, 5);
    const QPoint pressGlobal = window.m_titleBar->mapToGlobal(press);
    // Unclamped, the window would go from (100, 100) to (110, -400). The horizontal part is
    // followed, while the top stops at -6.
    pressAndMove(window, press, pressGlobal + QPoint(10, -500));
    EXPECT_EQ(window.pos(), QPoint(110, -6));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first drag moved the window, so the press point is mapped to the screen anew.
    pressAndMove(window, press, window.m_titleBar->mapToGlobal(press) + QPoint(0, 5000));
    // QRect::bottom() is top + height - 1, so the limit is the height less 12: with an available
    // area 1080 high that starts at 0, y stops at 1068.
    EXPECT_EQ(window.y(), area.bottom() - area.top() - 11);

    // The spy has to exist before the first zoom, as both the zoom and the restore are counted
    // below.
    QSignalSpy zoom(g_pNoticeBoard, &NoticeBoard::sig_widgetZoom);
    window.slot_Maxmized();
    ASSERT_TRUE(window.isZoomed());
    EXPECT_EQ(window.m_maxBtn->toolTip(), QStringLiteral("恢复初始"));
    QTest::mousePress(window.m_titleBar, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_FALSE(window.isDragging());
    QTest::mouseRelease(window.m_titleBar, Qt::LeftButton, Qt::NoModifier, press);
    // The same slot restores the window, so the two signals carry true and then false.
    window.slot_Maxmized();
    EXPECT_EQ(window.m_maxBtn->toolTip(), QStringLiteral("最大化"));
    ASSERT_EQ(zoom.size(), 2);
    EXPECT_TRUE(zoom.at(0).at(0).toBool());
    EXPECT_FALSE(zoom.at(1).at(0).toBool());

    // A QDialog hides on Escape by default; this window has to stay open.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

TEST(ShellBaseWindows, MessageBoxDefaultsButtonsAndCloseOrder)
{
    shelltest::init();
    // The box deletes itself on closing, so it is held by a QPointer that turns null and not by an
    // owner.
    QPointer<KMXBrokenNetWidget> box = new KMXBrokenNetWidget;
    EXPECT_EQ(box->size(), QSize(354, 220));
    EXPECT_EQ(box->m_markLabel->text(), QStringLiteral("当前网络连接中断，无法继续使用"));
    EXPECT_EQ(box->m_secondLabel->text(), QStringLiteral("请您检查当前的网络连接是否通畅"));
    EXPECT_EQ(box->m_secondBtn, nullptr);
    // The second button does not exist before this call, and it stays at (0, 0) until setButtonPos
    // places both.
    box->setButtonCount(1);
    ASSERT_NE(box->m_secondBtn, nullptr);
    EXPECT_EQ(box->m_secondBtn->pos(), QPoint(0, 0));
    box->setButtonPos(50, 92);
    EXPECT_EQ(box->m_firstBtn->pos(), QPoint(50, 92));
    // The second button goes 132 to the right of the first, at the same height: 50 + 132 = 182.
    EXPECT_EQ(box->m_secondBtn->pos(), QPoint(182, 92));
    // A list of one line clears the second label as well, so the default text does not linger
    // under the new one.
    box->setTextList({QStringLiteral("只有一行")});
    EXPECT_EQ(box->m_markLabel->text(), QStringLiteral("只有一行"));
    EXPECT_TRUE(box->m_secondLabel->text().isEmpty());
    box->setTextPos(15, 35);
    // The check box follows the text position: the same x, and 32 below it, 35 + 32 = 67.
    EXPECT_EQ(box->m_saveCBox->pos(), QPoint(15, 67));

    box->showCheckBox();
    box->show();
    EXPECT_TRUE(box->m_saveCBox->isVisible());
    EXPECT_FALSE(box->m_secondLabel->isVisible());
    box->m_saveCBox->setChecked(false);
    QStringList order;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_closeCheckok, box,
                     [&](bool ticked) { order << QStringLiteral("check:%1").arg(ticked); });
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_closePopDialog, box, [&] { order << QStringLiteral("closed"); });
    QTest::mouseClick(box->m_popCloseBtn, Qt::LeftButton);
    // The tick is reported before the closing, so a listener already knows it when the box reports
    // closed.
    EXPECT_EQ(order, (QStringList{"check:0", "closed"}));
    // Delete on close: gone once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

TEST(ShellBaseWindows, TwoMessageBoxesBothReachTheCentre)
{
    shelltest::init();
    auto *first = new KMXBrokenNetWidget;
    auto *second = new KMXBrokenNetWidget;
    second->setButtonCount(2);
    QSignalSpy closed(g_pNoticeBoard, &NoticeBoard::sig_closePopDialog);
    // Closed in the reverse order of their making, and through different buttons; each box still
    // sends its own signal.
    QTest::mouseClick(second->m_secondBtn, Qt::LeftButton);
    QTest::mouseClick(first->m_firstBtn, Qt::LeftButton);
    EXPECT_EQ(closed.size(), 2);
    // The test body runs no event loop, so deletions still queued are carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ShellSmallWidgets, PasswordHintIsClearUntilFocused)
{
    shelltest::init();
    QWidget host;
    auto *password = new KMXIconLineEdit(QStringLiteral("请输入密码"), QStringLiteral(":/images/Resources/min.png"),
                                         QStringLiteral(":/images/Resources/min-hove.png"), &host);
    auto *name = new KMXIconLineEdit(QStringLiteral("请输入用户名"), QString(), QString(), &host);
    host.show();
    // The hint is the edit's real text, so text() returns it; isShowingHint() tells it from input.
    EXPECT_EQ(password->text(), QStringLiteral("请输入密码"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(password->isShowingHint());
    EXPECT_EQ(password->iconLabel()->geometry(), QRect(10, 10, 12, 12));

    // The focus events are sent directly, so the test does not depend on the platform giving the
    // window focus.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(password, &in);
    EXPECT_TRUE(password->text().isEmpty());
    // The echo mode changes with the focus: the hint has to be readable, while typed characters
    // have to be masked.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(password, &out);
    EXPECT_EQ(password->text(), QStringLiteral("请输入密码"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);

    // Text equal to the hint, typed by the user, stays the user's.
    QCoreApplication::sendEvent(name, &in);
    EXPECT_EQ(name->echoMode(), QLineEdit::Normal);
    name->setText(QStringLiteral("请输入用户名"));
    QCoreApplication::sendEvent(name, &out);
    EXPECT_EQ(name->text(), QStringLiteral("请输入用户名"));
    // Comparing the text with the hint could not tell these two cases apart, so code that asks
    // must use isShowingHint().
    EXPECT_FALSE(name->isShowingHint());
}

TEST(ShellSmallWidgets, TreeHeightsOrphansAndCheckPropagation)
{
    shelltest::init();
    // The tuples give sort key, parent id and own id. store owns the nodes and the map only points
    // at them, so store must outlive the map and any frame using it.
    auto makeNodes = [](std::vector<std::unique_ptr<KMXTreeNode>> &store, const QList<std::tuple<int, int, QString>> &shape) {
        KMXTreeNodeMap map;
        for (const auto &[sortKey, parent, id] : shape) {
            // Each node has its own allocation, so the pointers in the map stay valid while the
            // vector grows.
            store.push_back(std::make_unique<KMXTreeNode>());
            KMXTreeNode *node = store.back().get();
            node->nSortKey = sortKey;
            node->nParentId = parent;
            node->strId = id;
            node->strName = QStringLiteral("节点") + id;
            map.insert(id, node);
        }
        return map;
    };
    // Pairs of node count and the least height expected for it.
    const int heights[][2] = {{1, 64}, {2, 82}, {3, 114}};
    for (const auto &h : heights) {
        std::vector<std::unique_ptr<KMXTreeNode>> store;
        QList<std::tuple<int, int, QString>> shape;
        for (int i = 0; i < h[0]; ++i)
            shape << std::make_tuple(i, -1, QString::number(i + 1));
        KMXTreeNodeMap map = makeNodes(store, shape);
        KMXTreeFrame frame(QStringLiteral("job"));
        frame.initTree(QStringLiteral("工程"), &map);
        // At least the estimate by the count of nodes, and as high as the rows laid out: every
        // row, the file's too, whole in sight.
        QTreeWidget *tree = frame.treeWidget();
        EXPECT_GE(tree->height(), h[1]) << h[0];
        EXPECT_EQ(frame.minimumHeight(), tree->height()) << h[0];
        // The rows are measured only after the frame is shown, when the tree has been laid out.
        frame.show();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualItemRect(*it))) << h[0] << " " << (*it)->text(0).toStdString();
    }

    // 1 with children 2 and 3 (3 sorted first), 4 under 2, 9 an orphan.
    std::vector<std::unique_ptr<KMXTreeNode>> store;
    KMXTreeNodeMap map = makeNodes(store, {{1, -1, "1"}, {5, 1, "2"}, {2, 1, "3"}, {1, 2, "4"}, {0, 77, "9"}});
    KMXTreeFrame frame(QStringLiteral("job"));
    frame.initTree(QStringLiteral("工程"), &map);
    QTreeWidgetItem *root = frame.treeWidget()->topLevelItem(0);
    // The root is the file's own row. Node 1 is its only child, because the orphan's parent 77
    // matches no node and the orphan is dropped.
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem *one = root->child(0);
    ASSERT_EQ(one->childCount(), 2);
    // Column 2 holds the id. Node 3 has sort key 2 and so comes before node 2 with sort key 5,
    // although its id is higher.
    EXPECT_EQ(one->child(0)->text(2), QStringLiteral("3"));
    QTreeWidgetItem *two = one->child(1);
    ASSERT_EQ(two->childCount(), 1);
    EXPECT_TRUE(frame.treeWidget()->findItems(QStringLiteral("节点9"), Qt::MatchRecursive).isEmpty());

    // Unchecking one child of a checked parent leaves the parent checked.
    one->child(0)->setCheckState(0, Qt::Unchecked);
    frame.updateStyles(one->child(0), 0);
    // Node 2 is still checked, which is enough to keep node 1 checked.
    EXPECT_EQ(one->checkState(0), Qt::Checked);
    // Unchecking the parent unchecks its subtree, and the root above it.
    one->setCheckState(0, Qt::Unchecked);
    frame.updateStyles(one, 0);
    EXPECT_EQ(two->child(0)->checkState(0), Qt::Unchecked);
    // Node 1 was the root's only checked child, so the root goes with it.
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);
    // collectSelection writes each node's state into bSelected in the map and answers whether
    // anything is selected.
    EXPECT_FALSE(frame.collectSelection());
    EXPECT_FALSE(map.value("4")->bSelected);
    // Checking a leaf settles its ancestors.
    two->child(0)->setCheckState(0, Qt::Checked);
    // The change climbs from 4 through 2 and 1. It does not come down again: node 3, a sibling on
    // the way, stays unchecked, as checked below.
    frame.updateStyles(two->child(0), 0);
    EXPECT_EQ(two->checkState(0), Qt::Checked);
    EXPECT_TRUE(frame.collectSelection());
    EXPECT_TRUE(map.value("4")->bSelected);
    EXPECT_TRUE(map.value("2")->bSelected);
    EXPECT_FALSE(map.value("3")->bSelected);
    // A second pass after unchecking everything answers false.
    root->setCheckState(0, Qt::Unchecked);
    frame.updateStyles(root, 0);
    EXPECT_FALSE(frame.collectSelection());
    // The flag set by the earlier pass must be taken back, not merely left unset.
    EXPECT_FALSE(map.value("4")->bSelected);
}

TEST(ShellSmallWidgets, WaitFrameTakesTextOnlyFromItsJob)
{
    shelltest::init();
    KMXComputingWaitFrame frame(QStringLiteral("job-1"));
    frame.setText(QStringLiteral("job-1"), QStringLiteral("正在分析工程文件"));
    // A text under another job's id is ignored, so the first one stays.
    frame.setText(QStringLiteral("job-2"), QStringLiteral("别的任务"));
    EXPECT_EQ(frame.text(), QStringLiteral("正在分析工程文件"));
    // An invalid movie would mean that the animation could not be loaded.
    EXPECT_TRUE(frame.movie()->isValid());
    EXPECT_EQ(frame.movie()->state(), QMovie::Running);
}

// The wait page's animation and every message of the flows: apart, each whole in the band.
TEST(NothingCutOrOverlapping, TheWaitPagesAnimationStandsApartFromItsWholeMessage)
{
    shelltest::init();
    KMXComputingWaitFrame frame(QStringLiteral("job-1"));
    frame.resize(1000, 600);
    frame.show();
    QLabel *animation = nullptr;
    QLabel *message = nullptr;
    // The label that carries a movie is the animation, the other one the message.
    for (QLabel *label : frame.findChildren<QLabel *>())
        (label->movie() ? animation : message) = label;
    ASSERT_TRUE(animation && message);
    // geometry() is relative to the parent, so the checks below rely on both labels sitting in
    // this band.
    const QWidget *band = animation->parentWidget();
    for (const char *text : {"正在分析工程文件", "正在提取工程信息", "正在计算工程指标"}) {
        frame.setText(QStringLiteral("job-1"), QString::fromUtf8(text));
        EXPECT_FALSE(animation->geometry().intersects(message->geometry())) << text;
        EXPECT_TRUE(band->rect().contains(animation->geometry())) << text;
        EXPECT_TRUE(band->rect().contains(message->geometry())) << text;
        // The text's own width and height are measured against the label's inner area, since a
        // label inside the band could still cut its text.
        EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width()) << text;
        EXPECT_LE(message->fontMetrics().height(), message->contentsRect().height()) << text;
    }
}

TEST(ShellSmallWidgets, BalloonShadowAndClickClose)
{
    shelltest::init();
    // Both sides must be over 45 for a shadow: one side of exactly 45 is enough to lose it,
    // however long the other is.
    EXPECT_FALSE(KMXToolTip::hasShadow(QSize(45, 200)));
    EXPECT_FALSE(KMXToolTip::hasShadow(QSize(200, 45)));
    EXPECT_TRUE(KMXToolTip::hasShadow(QSize(46, 46)));
    KMXToolTip tip;
    tip.setBorderColor(QColor(200, 0, 0));
    tip.resize(120, 80);
    tip.show();
    QImage image(tip.size(), QImage::Format_ARGB32);
    // Starting from transparent, any pixel the balloon does not paint keeps alpha 0.
    image.fill(Qt::transparent);
    tip.render(&image);
    EXPECT_EQ(image.pixelColor(60, 40), QColor(Qt::white));
    // Near the top edge nothing is painted, so the white body must begin further down than y = 5.
    EXPECT_EQ(image.pixelColor(60, 5).alpha(), 0);
    QTest::mouseClick(&tip, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_FALSE(tip.isVisible());
}

} // namespace basewindows_test

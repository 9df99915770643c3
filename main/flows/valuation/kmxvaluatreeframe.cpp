/*
 * Shows the files of a pricing job as trees with check boxes and starts the next step from them.
 * loadTree builds the page and reports progress; the next button then leads to slot_checkInfo,
 * which has the tree write its ticks into the job data and either sends three signals through the
 * notice board or asks the user to choose something. The page can be built more than once, so its
 * widgets are held by guarded pointers and replaced together.
 */
#include "kmxvaluatreeframe.h"

#include "flows/valuation/kmxvaluatree.h"
#include "kmxclicklabel.h"
#include "kshellwindows.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace kflows {

QString flowScrollBarStyle()
{
    // The 18-pixel margins at top and bottom hold the two 18-pixel arrow buttons; without them the
    // handle would slide under the buttons.
    return QStringLiteral(
        "QScrollBar:vertical{width: 18px;background: rgb(246,246,246);border: 1px solid rgb(181,181,181);margin: 18px 0px 18px 0px;}"
        "QScrollBar::handle:vertical{background: rgb(220,220,220);min-height: 20px;border: 1px solid rgb(181,181,181);}"
        "QScrollBar::sub-line:vertical{height: 18px;subcontrol-position: top;subcontrol-origin: margin;"
        "border: 1px solid rgb(181,181,181);background: rgb(246,246,246);}"
        "QScrollBar::add-line:vertical{height: 18px;subcontrol-position: bottom;subcontrol-origin: margin;"
        "border: 1px solid rgb(181,181,181);background: rgb(246,246,246);}"
        "QScrollBar::up-arrow:vertical{width: 8px;height: 4px;border-image: url(:/images/Resources/scolbar-up.png);}"
        "QScrollBar::down-arrow:vertical{width: 8px;height: 4px;border-image: url(:/images/Resources/scolbar-down.png);}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background: none;}");
}

} // namespace kflows

KMXValuaTreeFrame::KMXValuaTreeFrame(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (g_pNoticeBoard) {
        // Connected here and not in buildUi: that can run again for the same frame, and each extra
        // connection would send the signal once more per click.
        connect(this, &KMXValuaTreeFrame::sig_clickNextBtn, g_pNoticeBoard, &NoticeBoard::slot_clickedNextBtn);
        connect(this, &KMXValuaTreeFrame::sig_nextGetQueryData, g_pNoticeBoard, &NoticeBoard::sig_nextGetQueryData);
        connect(this, &KMXValuaTreeFrame::sig_sendCalStepNum, g_pNoticeBoard,
                qOverload<const QString &, int, int>(&NoticeBoard::sig_sendCalStepNum));
    }
}

KMXValuaTreeFrame::~KMXValuaTreeFrame() = default;

// This and the next three getters return null until loadTree has built the page.
KMXValuaTree *KMXValuaTreeFrame::tree() const { return m_tree; }
QScrollArea *KMXValuaTreeFrame::scrollArea() const { return m_scrollArea; }
QFrame *KMXValuaTreeFrame::leftFrame() const { return m_leftFrame; }
QWidget *KMXValuaTreeFrame::nextButton() const { return m_nextBtn; }

bool KMXValuaTreeFrame::loadTree(const QString &uuid)
{
    if (uuid == m_strUuid) {
        buildUi();
        Q_EMIT sig_sendCalStepNum(uuid, 0, 100);
    }
    return true;
}

void KMXValuaTreeFrame::buildUi()
{
    // A second build (a resumed job replays its analysing step) replaces the first set.
    delete m_scrollArea.data();
    // The scroll area owned the left frame with the tree inside, so those went with it above. The
    // button is a child of this frame and needs its own delete. On the first build both pointers
    // are null, and delete does nothing.
    delete m_nextBtn.data();

    auto *left = new QFrame(this);
    left->setObjectName(QStringLiteral("fLeftFram"));
    left->setMinimumSize(830, 557);
    left->setStyleSheet(QStringLiteral("QFrame#fLeftFram{background-color: rgba(255, 255, 255, 0);}"));
    left->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    left->move(0, 0);
    m_leftFrame = left;

    setObjectName(QStringLiteral("treeframe"));
    // The object name in the selector keeps the picture on this frame; a plain QFrame rule would
    // also reach the labels and frames inside it.
    setStyleSheet(QStringLiteral("QFrame#treeframe{border-image: url(:/images/Resources/treeframe-back.png);}"));

    auto *icon = new QLabel(left);
    icon->setFixedSize(26, 26);
    icon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val_1copy.png);"));
    icon->move(80, 55);
    auto *caption = new QLabel(QStringLiteral("请选择您需要分析的文件"), left);
    caption->setStyleSheet(QStringLiteral("font: 13pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    caption->move(116, 55);
    auto *help = new KMXClickLabel(left);
    help->setText(QStringLiteral("如何使用"));
    help->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(60, 157, 246);font-family:微软雅黑;"));
    help->setCursor(Qt::PointingHandCursor);
    help->move(704, 48);
    help->hide();
    auto *helpIcon = new KMXClickLabel(left);
    helpIcon->setFixedSize(15, 15);
    helpIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/val-.png);"));
    helpIcon->setCursor(Qt::PointingHandCursor);
    helpIcon->move(756, 50);
    helpIcon->hide();

    auto *next = new QPushButton(this);
    next->setObjectName(QStringLiteral("btn"));
    next->setFixedSize(109, 139);
    next->setStyleSheet(QStringLiteral("QPushButton#btn{border-image: url(:/images/Resources/next-1-jijia.png);}"
                                       "QPushButton#btn:hover{border-image: url(:/images/Resources/next-2-jijia.png);}"));
    next->setCursor(Qt::PointingHandCursor);
    next->setAutoDefault(false);
    next->move(860, 230);
    m_nextBtn = next;

    m_tree = new KMXValuaTree(m_strUuid, left);
    // Replaces the minimum height of 557 set above. The extra 100 is the caption strip over the
    // tree, which starts at y = 100: a tree of 700 gives a frame of 800, more than the 569 of the
    // scroll area, so the page scrolls.
    left->setFixedHeight(m_tree->height() + 100);
    m_tree->move(115, 100);

    connect(m_tree.data(), &KMXValuaTree::sig_treeItemClicked, this, &KMXValuaTreeFrame::slot_treeItemClick);
    connect(next, &QPushButton::clicked, this, &KMXValuaTreeFrame::slot_checkInfo);

    auto *scroll = new QScrollArea(this);
    scroll->setFixedSize(842, 569);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background-color: rgba(255, 255, 255, 0);}"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setStyleSheet(kflows::flowScrollBarStyle());
    // Moves the left frame from this frame into the scroll area, which owns it from here on.
    scroll->setWidget(left);
    scroll->setFrameShadow(QFrame::Raised);
    // Children added to a parent that is already visible stay hidden until shown, which matters
    // when the page is built a second time.
    scroll->show();
    m_scrollArea = scroll;
    next->show();
    next->raise();
}

void KMXValuaTreeFrame::slot_checkInfo()
{
    // hasChecked does more than answer: it writes the ticks into the job's nodes, so it has to run
    // before the signals below. Without a tree the user gets the same box as with nothing ticked.
    if (m_tree && m_tree->hasChecked(m_strUuid)) {
        Q_EMIT sig_clickNextBtn(m_strUuid, 1);
        Q_EMIT sig_nextGetQueryData(m_strUuid);
        Q_EMIT sig_sendCalStepNum(m_strUuid, 1, 18);
        return;
    }
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("科尔万造价罗盘"));
    box->setTextList({QStringLiteral("请至少选择一个工程文件才能计算"), QStringLiteral("可选择项目、单项或单位工程分析指标")});
    box->m_firstBtn->setFixedSize(107, 35);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/oksub.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/oksub-hove.png);}"));
    const QPoint p = mapToGlobal(pos());
    box->move(p.x() + width() / 2 - 177, p.y() + height() / 2 - 110);
    kshell::runModal(box);
}

void KMXValuaTreeFrame::slot_treeItemClick() { doUserBehavior(QStringLiteral("kcenodeitemclick"), QString()); }

/*
 * Builds the page of one comparison and decides when it may end. The centre page shows first; a
 * signal from the result widget switches the stack to the results, and nothing here switches back.
 * Signals from the notice board carry a comparison id, and the slots drop what belongs to another
 * comparison. Ending takes two stages: the confirmation dialog answers through slot_endComfirm,
 * which raises sig_endCompareDlg, and the notice board passes that on. The title button swaps its
 * click handlers together with its text as it changes role.
 */
#include "kmxcomparetabwidget.h"

#include "comparecentre/kmxcomparecenterwidget.h"
#include "comparecentre/kmxcompareresultwidget.h"
#include "comparecentre/kmxhxcalculateframe.h"
#include "comparecentre/kmxtabbar.h"

#include "compare/kdiffdialoganswer.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The texts double as state: slot_changEndBtn tells the button's role by comparing its text with
// kBackText, so the two must stay different.
const char kEndText[] = "结束对比";
const char kBackText[] = "返回上一级";

} // namespace

// Both pages exist from the start at a fixed 990 by 574; with the title strip of 60 the tab needs
// 990 by 634. The page indexes follow the order of the addWidget calls, centre 0 and result 1, and
// slot_changeCurrentWidget relies on that.
KMXCompareTabWidget::KMXCompareTabWidget(const QString &compareWinId, QWidget *parent)
    : QWidget(parent), m_pStackedLayout(new QStackedLayout), m_strCompareWinID(compareWinId)
{
    kcomparetab::initResources();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    // The name must match the #tabwidget selector below, which keeps the rule from spreading to
    // the child widgets. The widgets that follow use the same scheme.
    setObjectName(QStringLiteral("tabwidget"));
    setStyleSheet(QStringLiteral("QWidget#tabwidget{background-color: rgb(0, 255, 0);border:0px;}"));

    m_pTitleFrame = new QFrame(this);
    m_pTitleFrame->setObjectName(QStringLiteral("titleFrame"));
    m_pTitleFrame->setFixedSize(990, 60);
    m_pTitleFrame->setStyleSheet(QStringLiteral("QFrame#titleFrame{background-color: rgb(241, 241, 242);border:0px;}"));

    auto *titleIconLabel = new QLabel(m_pTitleFrame);
    titleIconLabel->setObjectName(QStringLiteral("titleIconLabel"));
    titleIconLabel->setFixedSize(32, 32);
    titleIconLabel->setStyleSheet(QStringLiteral("QLabel#titleIconLabel{border-image:url(:/images/Resources/title_compare.png);}"));

    auto *titleNameLabel = new QLabel(QStringLiteral("指标横向对比"), m_pTitleFrame);
    titleNameLabel->setObjectName(QStringLiteral("titleNameLabel"));
    titleNameLabel->setStyleSheet(QStringLiteral("QLabel#titleNameLabel{color: rgb(102, 102, 102);font: 18px ;font-family:微软雅黑;}"));

    titlethreadLabel = new QLabel(m_pTitleFrame);
    titlethreadLabel->setObjectName(QStringLiteral("titlethreadLabel"));
    titlethreadLabel->setFixedSize(1, 24);
    titlethreadLabel->setStyleSheet(QStringLiteral("QLabel#titlethreadLabel{border-image:url(:/images/Resources/title_thread.png);}"));

    m_stepNameLabel = new QLabel(QStringLiteral("解析文件..."), m_pTitleFrame);
    m_stepNameLabel->setObjectName(QStringLiteral("m_stepNameLabel"));
    m_stepNameLabel->setStyleSheet(QStringLiteral("QLabel#m_stepNameLabel{color: rgb(153, 153, 153);font: 14px ;font-family:微软雅黑;}"));

    m_endBtn = new QPushButton(QString::fromUtf8(kEndText), m_pTitleFrame);
    m_endBtn->setObjectName(QStringLiteral("m_endBtn"));
    m_endBtn->setFixedSize(70, 24);
    m_endBtn->setCursor(Qt::PointingHandCursor);
    m_endBtn->setStyleSheet(QStringLiteral(
        "QPushButton#m_endBtn{border:0px;font: 12px 宋体;color: rgb(102, 102, 102);background-image: url(:/images/Resources/end-compare-background.png);}"
        "QPushButton#m_endBtn:hover{border:0px;font: 12px 宋体;color: rgb(102, 102, 102);background-image: url(:/images/Resources/end-compare-background.png);}"));
    m_endBtn->hide();

    auto *titleLayout = new QHBoxLayout(m_pTitleFrame);
    titleLayout->setContentsMargins(20, 0, 20, 0);
    titleLayout->setSpacing(0);
    titleLayout->addSpacing(0);
    titleLayout->addWidget(titleIconLabel);
    titleLayout->addSpacing(10);
    titleLayout->addWidget(titleNameLabel);
    titleLayout->addSpacing(10);
    titleLayout->addWidget(titlethreadLabel);
    titleLayout->addSpacing(10);
    titleLayout->addWidget(m_stepNameLabel);
    titleLayout->addStretch();
    titleLayout->addWidget(m_endBtn);

    m_pCenterWidget = new KMXCompareCenterWidget(compareWinId, this);
    m_pCenterWidget->setFixedSize(990, 574);
    m_pCenterWidget->installEventFilter(this);
    m_pResultWidget = new KMXCompareResultWidget(compareWinId, this);
    m_pResultWidget->setFixedSize(990, 574);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(0);
    layout->addWidget(m_pTitleFrame);
    layout->addSpacing(0);
    m_pStackedLayout->setContentsMargins(0, 0, 0, 0);
    m_pStackedLayout->setSpacing(0);
    layout->addLayout(m_pStackedLayout);
    m_pStackedLayout->addWidget(m_pCenterWidget);
    m_pStackedLayout->addWidget(m_pResultWidget);
    installEventFilter(this);

    connectEndRole(true);
    connect(m_pCenterWidget, &KMXCompareCenterWidget::sig_changeTitleName, this, &KMXCompareTabWidget::slot_changeTitleName);
    connect(m_pCenterWidget, &KMXCompareCenterWidget::sig_changeName, this, &KMXCompareTabWidget::slot_changeName);
    connect(m_pCenterWidget, &KMXCompareCenterWidget::sig_showWarningLabel, this, &KMXCompareTabWidget::slot_changeTitle);
    connect(m_pResultWidget, &KMXCompareResultWidget::sig_changeCurrentWidget, this, &KMXCompareTabWidget::slot_changeCurrentWidget);
    connect(m_pResultWidget, &KMXCompareResultWidget::sig_changeendBtn, this, &KMXCompareTabWidget::slot_changEndBtn);
    connect(m_pResultWidget, &KMXCompareResultWidget::sig_endCompareWidget, this, &KMXCompareTabWidget::slot_resultEndCompare);
    // Without a notice board the page still works, but it hears neither the end of the analysis
    // nor the running reply, and a confirmed end reaches no board. The two end connections fire in
    // the order made, so sig_quitCompareThread goes out before sig_endCopmpareWidget.
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(board, &NoticeBoard::sig_compareAllAnalysisEnd, this, &KMXCompareTabWidget::slot_compareAllAnalysisEnd);
        connect(this, &KMXCompareTabWidget::sig_endCompareDlg, board, &NoticeBoard::sig_quitCompareThread);
        connect(this, &KMXCompareTabWidget::sig_endCompareDlg, board, &NoticeBoard::sig_endCopmpareWidget);
        connect(board, &NoticeBoard::sig_isRunningTread, this, &KMXCompareTabWidget::slot_isRunningTread);
    }
}

// Deleting the stack frees its layout items but not the pages, which are children of the tab. A
// deleted child leaves its parent's list, so the QWidget destructor does not delete it again; it
// takes the title frame and the remaining labels.
KMXCompareTabWidget::~KMXCompareTabWidget()
{
    delete m_pStackedLayout;
    delete m_stepNameLabel;
    delete m_endBtn;
    delete m_pCenterWidget;
    delete titlethreadLabel;
    delete m_pResultWidget;
}

KMXHXDBConfirmDlg *KMXCompareTabWidget::confirmDialog() const { return m_pConfirmDlg; }

// Makes or cuts the two click handlers of the end role as a pair. Qt calls them in connection
// order, so the click is reported before the modal dialog opens.
void KMXCompareTabWidget::connectEndRole(bool connectIt)
{
    if (connectIt) {
        connect(m_endBtn, &QPushButton::clicked, this, &KMXCompareTabWidget::slot_endCompare_md);
        connect(m_endBtn, &QPushButton::clicked, this, &KMXCompareTabWidget::slot_endCompareDlg);
    } else {
        disconnect(m_endBtn, &QPushButton::clicked, this, &KMXCompareTabWidget::slot_endCompare_md);
        disconnect(m_endBtn, &QPushButton::clicked, this, &KMXCompareTabWidget::slot_endCompareDlg);
    }
}

// Sized to the new text at once: the title's layout widens the label only on its next pass, and
// until then a longer step (确认工程信息 after 解析文件...) shows cut.
void KMXCompareTabWidget::setStepText(const QString &text)
{
    m_stepNameLabel->setText(text);
    m_stepNameLabel->adjustSize();
}

void KMXCompareTabWidget::slot_compareAllAnalysisEnd(const QString &strCompareWinID)
{
    if (strCompareWinID == m_strCompareWinID)
        setStepText(QStringLiteral("确认工程信息"));
}

void KMXCompareTabWidget::slot_changeTitleName(const QString &strUUid)
{
    if (strUUid == m_strCompareWinID)
        setStepText(QStringLiteral("解析文件..."));
}

void KMXCompareTabWidget::slot_changeName(const QString &strUUid)
{
    if (strUUid == m_strCompareWinID)
        setStepText(QStringLiteral("正在计算..."));
}

void KMXCompareTabWidget::slot_changeTitle(const QString &struuid)
{
    if (struuid == m_strCompareWinID)
        setStepText(QStringLiteral("计算完毕，有工程计算失败"));
}

void KMXCompareTabWidget::slot_changeResultFrame(const QString &)
{
    titlethreadLabel->hide();
    m_stepNameLabel->hide();
}

// A yes arrives through slot_endComfirm; cancel is connected to nothing here, so the comparison
// goes on. The dialog has no parent, hence the position in screen coordinates.
void KMXCompareTabWidget::slot_endCompareDlg()
{
    auto *dialog = new KMXHXDBConfirmDlg(m_strCompareWinID, QString(), nullptr);
    m_pConfirmDlg = dialog;
    dialog->setTitle(QStringLiteral("科尔万造价罗盘"));
    const QPoint at = mapToGlobal(QPoint(0, 0));
    // With a tab of 990 by 634 whose corner is at (100, 50), x is 100 + 495 - 177 = 418 and y is
    // 50 + 317 - 110 = 257.
    dialog->move(at.x() + width() / 2 - 177, at.y() + height() / 2 - 110);
    dialog->setTexts(QStringLiteral("确认要结束对比？"), QStringLiteral("结束对比将关闭当前窗口"));
    connect(dialog, &KMXHXDBConfirmDlg::sig_comfirmClick, this, &KMXCompareTabWidget::slot_endComfirm);
    // The dialog can delete itself inside exec, so the raw pointer must not be used afterwards;
    // the QPointer turns null in that case, and so does m_pConfirmDlg.
    QPointer<KMXHXDBConfirmDlg> guard(dialog);
    kdiff::exec(dialog);
    // A closed dialog has deleted itself; one answered without closing goes as well.
    if (guard && !guard->isVisible())
        guard->deleteLater();
}

void KMXCompareTabWidget::slot_endComfirm(const QString &strUUid, const QString &)
{
    if (strUUid == m_strCompareWinID)
        Q_EMIT sig_endCompareDlg(strUUid);
}

// The id needs no check, as the signal comes straight from this page's own result widget. A later
// step changes the label's text but does not show it again.
void KMXCompareTabWidget::slot_changeCurrentWidget(const QString &)
{
    titlethreadLabel->hide();
    m_stepNameLabel->hide();
    m_pStackedLayout->setCurrentIndex(1);
}

// A toggle, not a setter: one call gives the button the back role and shows it, the next restores
// the end role and hides it. Handlers must change with the text: a leftover end handler would open
// the dialog on a click meant to step back, and a doubled connection would step back twice.
void KMXCompareTabWidget::slot_changEndBtn(const QString &strUUid)
{
    if (strUUid != m_strCompareWinID)
        return;
    if (m_endBtn->text() == QString::fromUtf8(kBackText)) {
        m_endBtn->hide();
        m_endBtn->setText(QString::fromUtf8(kEndText));
        disconnect(m_endBtn, &QPushButton::clicked, this, &KMXCompareTabWidget::slot_returnpre_md);
        connectEndRole(true);
        disconnect(m_endBtn, &QPushButton::clicked, m_pResultWidget, &KMXCompareResultWidget::slot_returnWidget);
    } else {
        m_endBtn->show();
        m_endBtn->setText(QString::fromUtf8(kBackText));
        connect(m_endBtn, &QPushButton::clicked, this, &KMXCompareTabWidget::slot_returnpre_md);
        connectEndRole(false);
        connect(m_endBtn, &QPushButton::clicked, m_pResultWidget, &KMXCompareResultWidget::slot_returnWidget);
    }
}

void KMXCompareTabWidget::slot_resultEndCompare(const QString &strUUid)
{
    if (strUUid == m_strCompareWinID)
        slot_endCompareDlg();
}

// Answers whether this comparison is running: a running one asks the user first, an idle one ends
// at once without a dialog.
void KMXCompareTabWidget::slot_isRunningTread(const QString &strCompareWinID, bool bisRuning)
{
    if (strCompareWinID != m_strCompareWinID)
        return;
    if (bisRuning)
        slot_endCompareDlg();
    else
        Q_EMIT sig_endCompareDlg(strCompareWinID);
}

void KMXCompareTabWidget::slot_endCompare_md() { doUserBehavior(QStringLiteral("endCompare"), QString()); }

void KMXCompareTabWidget::slot_returnpre_md() { doUserBehavior(QStringLiteral("compareresultresultpre"), QString()); }

void KMXCompareTabWidget::slot_test()
{
    auto *marker = new KMXHXDBDataSource;
    auto *centre = new KMXCompareCenterWidget(nullptr);
    centre->setHXDBDataSource(marker);
    centre->setFixedSize(990, 574);
    centre->show();
}

// Takes the focus off the centre's item on a press elsewhere in the tab. The event is not
// consumed: the base class returns false, so normal handling follows.
bool KMXCompareTabWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched != m_pCenterWidget) {
        // A press that the centre left unhandled comes on to the tab as well; the centre's own
        // presses are its business.
        bool inCentre = false;
        if (watched == this) {
            // The event's position is relative to the watched widget, so it suits childAt only
            // when that is the tab. childAt gives the deepest child, often one inside the centre,
            // which is why isAncestorOf is asked too.
            const QWidget *hit = childAt(static_cast<QMouseEvent *>(event)->pos());
            inCentre = hit && (hit == m_pCenterWidget || m_pCenterWidget->isAncestorOf(hit));
        }
        if (!inCentre)
            m_pCenterWidget->slot_killCenterItemFocus();
    }
    return QWidget::eventFilter(watched, event);
}

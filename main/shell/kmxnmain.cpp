#include "kmxnmain.h"

#include "kmxcenterbasewidget.h"
#include "kmxtitleframe.h"

#include "comparecentre/kmxtabbar.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The tab strip sits in the title bar's lower right, beside the navigation buttons.
constexpr int kTabStripHeight = 28;
constexpr int kTabStripGap = 10;
} // namespace

KMXNMain::KMXNMain(QWidget *parent, bool opaque) : KMXProjAnalysisBaseWidget(parent, opaque)
{
    m_pTitleFrame = new KMXTitleFrame(m_titleBar);
    connect(m_pTitleFrame, &KMXTitleFrame::sig_showCompareTab, this, &KMXNMain::slot_showCompareTab);
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(board, &NoticeBoard::sig_openCompareFileOk, this, &KMXNMain::slot_openCompareFileOk);
        connect(board, &NoticeBoard::sig_endCopmpareWidget, this, &KMXNMain::slot_endCompareWidget);
        connect(this, &KMXNMain::sig_killCenterItermFocus, board, &NoticeBoard::sig_killCenterItermFocus);
        // A result page's comparison command opens the comparison centre: the account check of
        // kind 3, then the comparison files. Queued, so the page's script call returns first.
        connect(board, &NoticeBoard::sig_compareResultHttp, this, &KMXNMain::slot_compareResultHttp, Qt::QueuedConnection);
    }
    placeTitleFrame();
}

KMXNMain::~KMXNMain() = default;

KMXCenterBaseWidget *KMXNMain::installCenterBase(QWidget *home)
{
    m_pCenterBase = new KMXCenterBaseWidget(home, m_centerWidget);
    auto *layout = new QVBoxLayout(m_centerWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pCenterBase);
    return m_pCenterBase;
}

void KMXNMain::slot_openCompareFileOk(const QString &strCompareWinID, const QString &strThreadID,
                                      const QString &strFileName, int nSelectFileNum)
{
    if (!m_pCenterBase)
        return;
    m_pCenterBase->slot_openCompareFileOk(strCompareWinID, strThreadID, strFileName, nSelectFileNum);
    m_pTitleFrame->addJobTab(strCompareWinID, 0, strFileName);
    setNavigationState(3);
    // The comparison is where the user works now: this window comes over the pricing window
    // whose result page asked for it.
    raise();
    activateWindow();
}

void KMXNMain::slot_endCompareWidget(const QString &strCompareWinID)
{
    if (!m_pCenterBase || !m_pCenterBase->compareTab(strCompareWinID))
        return;
    m_pCenterBase->slot_endCompareWidget(strCompareWinID);
    m_pTitleFrame->endCompareTab(strCompareWinID);
    // The page in front follows the tab the strip now shows, or the home pages without one.
    const QString shown = m_pTitleFrame->tabBar()->tabUuid(m_pTitleFrame->tabBar()->currentIndex());
    if (!m_pCenterBase->showCompareTab(shown)) {
        m_pCenterBase->showHome();
        setNavigationState(homeNavigationState());
    }
}

void KMXNMain::slot_compareResultHttp(const QString &, const QString &)
{
    // One command names each of its comparison ids once: one request for all of them.
    if (m_bCompareRequestQueued)
        return;
    m_bCompareRequestQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_bCompareRequestQueued = false;
        if (g_pNoticeBoard)
            Q_EMIT g_pNoticeBoard->sig_openCompare(3);
    });
}

void KMXNMain::slot_showCompareTab(const QString &strCompareWinID)
{
    if (m_pCenterBase && m_pCenterBase->showCompareTab(strCompareWinID))
        setNavigationState(3);
}

void KMXNMain::placeTitleFrame()
{
    const int left = m_skillBtn->geometry().right() + kTabStripGap;
    const int width = qMax(0, m_titleBar->width() - left - kTabStripGap);
    m_pTitleFrame->setGeometry(left, m_titleBar->height() - kTabStripHeight, width, kTabStripHeight);
    m_pTitleFrame->raise();
}

bool KMXNMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleBar) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            placeTitleFrame();
        else if (event->type() == QEvent::MouseButtonPress)
            Q_EMIT sig_killCenterItermFocus();
    }
    return KMXProjAnalysisBaseWidget::eventFilter(watched, event);
}

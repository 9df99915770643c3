#include "kmxcenterbasewidget.h"

#include "comparecentre/kmxcomparetabwidget.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QStackedLayout>

KMXCenterBaseWidget::KMXCenterBaseWidget(QWidget *home, QWidget *parent)
    : QWidget(parent), m_pStackedLayout(new QStackedLayout(this)), m_pHome(home)
{
    setObjectName(QStringLiteral("KMXCenterBaseWidget"));
    m_pStackedLayout->setContentsMargins(0, 0, 0, 0);
    m_pStackedLayout->setSpacing(0);
    if (m_pHome)
        m_pStackedLayout->addWidget(m_pHome);
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(this, &KMXCenterBaseWidget::sig_startCompareProjThread, board, &NoticeBoard::sig_startCompareProjThread);
        // The navigation buttons lead back to the home pages.
        connect(board, &NoticeBoard::sig_openValmainwidget, this, &KMXCenterBaseWidget::showHome);
    }
}

KMXCenterBaseWidget::~KMXCenterBaseWidget() = default;

void KMXCenterBaseWidget::showHome()
{
    if (m_pHome)
        m_pStackedLayout->setCurrentWidget(m_pHome);
}

bool KMXCenterBaseWidget::showCompareTab(const QString &strCompareWinID)
{
    KMXCompareTabWidget *tab = m_mapCompareTab.value(strCompareWinID);
    if (!tab)
        return false;
    m_pStackedLayout->setCurrentWidget(tab);
    return true;
}

void KMXCenterBaseWidget::slot_openCompareFileOk(const QString &strCompareWinID, const QString &strThreadID,
                                                 const QString &strFileName, int nSelectFileNum)
{
    auto *tab = new KMXCompareTabWidget(strCompareWinID, this);
    m_pStackedLayout->addWidget(tab);
    m_mapCompareTab.insert(strCompareWinID, tab);
    m_pStackedLayout->setCurrentWidget(tab);
    Q_EMIT sig_startCompareProjThread(strCompareWinID, strThreadID, strFileName, nSelectFileNum);
}

void KMXCenterBaseWidget::slot_endCompareWidget(const QString &strUUid)
{
    KMXCompareTabWidget *tab = m_mapCompareTab.take(strUUid);
    if (!tab)
        return;
    m_pStackedLayout->removeWidget(tab);
    // An ended comparison must not keep its centre, charts and message-centre slots alive; later,
    // because the end is announced from inside the page.
    tab->hide();
    tab->deleteLater();
}

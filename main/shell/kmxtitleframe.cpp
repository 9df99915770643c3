#include "kmxtitleframe.h"

#include "comparecentre/kmxtabbar.h"
#include "noticeboard.h"

#include "global/kglobalvars.h"

#include <QHBoxLayout>

KMXTitleFrame::KMXTitleFrame(QWidget *parent) : QFrame(parent), m_pTabBar(new KMXTabBar(this))
{
    setObjectName(QStringLiteral("KMXTitleFrame"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTabBar);
    layout->addStretch();
    m_pTabBar->setObjectName(QStringLiteral("m_tabBar"));
    m_pTabBar->setDrawBase(false);
    m_pTabBar->setExpanding(false);
    m_pTabBar->hide();

    connect(m_pTabBar, &KMXTabBar::sig_closeWidget, this, &KMXTitleFrame::sig_quitCompareTabIsRunningThread);
    connect(m_pTabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        const QString uuid = m_pTabBar->tabUuid(index);
        if (!uuid.isEmpty())
            Q_EMIT sig_showCompareTab(uuid);
    });
    if (NoticeBoard *board = g_pNoticeBoard)
        connect(this, &KMXTitleFrame::sig_quitCompareTabIsRunningThread, board,
                &NoticeBoard::sig_quitCompareTabIsRunningThread);
}

KMXTitleFrame::~KMXTitleFrame() = default;

void KMXTitleFrame::addJobTab(const QString &uuid, int kind, const QString &name)
{
    QString icon;
    if (kind == 0) {
        icon = QStringLiteral(":/images/Resources/tab_tb_01.png");
        m_pTabBar->setStyleSheet(QStringLiteral(
            "QTabBar::close-button {image: url(:/images/Resources/tab_close.png);}"
            "QTabBar QToolButton::right-arrow {width:0px;hight:0px;image: url();}"
            "QTabBar QToolButton::left-arrow {width:0px;hight:0px;image: url();}"));
    } else if (kind == 1) {
        icon = QStringLiteral(":/images/Resources/tab_tb_02.png");
    } else {
        icon = QStringLiteral(":/images/Resources/tab_tb_03.png");
    }
    m_pTabBar->slt_newTab(uuid, name, icon);
    m_pTabBar->setVisible(true);
}

void KMXTitleFrame::endCompareTab(const QString &uuid)
{
    m_pTabBar->endCompareTab(uuid);
    if (m_pTabBar->count() == 0)
        m_pTabBar->hide();
}

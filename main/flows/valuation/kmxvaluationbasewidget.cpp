/*
 * Builds a two-part window body, a content frame above a footer strip, and hands it to the base
 * window as its central layout. The constructor fixes the size and then creates both frames, so
 * setContentLayout and setFooterVisible can use them from then on. The two footer links lie at
 * absolute positions outside any layout, which is why slot_widgetZoom has to move them when the
 * notice board reports a zoom.
 */
#include "kmxvaluationbasewidget.h"

#include "kshellwindows.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

KMXValuationBaseWidget::KMXValuationBaseWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    setMaxButtonVisible(false);
    setTitle(QStringLiteral("科尔万造价罗盘—计价指标计算"));
    setFixedSize(1002, 704);
    initUi();
}

KMXValuationBaseWidget::~KMXValuationBaseWidget() = default;

void KMXValuationBaseWidget::initUi()
{
    m_contentFrame = new QFrame;
    m_contentFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_footerFrame = new QFrame;
    m_footerFrame->setStyleSheet(QStringLiteral("background-color: rgb(247, 250, 253);"));
    m_footerFrame->setFixedHeight(30);
    m_footerFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_touchmeBtn = new QPushButton(QStringLiteral("联系我们"), m_footerFrame);
    m_touchmeBtn->setObjectName(QStringLiteral("m_touchmeBtn"));
    m_touchmeBtn->setCursor(Qt::PointingHandCursor);
    m_touchmeBtn->setAutoDefault(false);
    m_touchmeBtn->move(907, 8);
    m_viewBtn = new QPushButton(QStringLiteral("意见反馈"), m_footerFrame);
    m_viewBtn->setObjectName(QStringLiteral("m_viewBtn"));
    m_viewBtn->setCursor(Qt::PointingHandCursor);
    m_viewBtn->setAutoDefault(false);
    m_viewBtn->move(848, 8);

    m_baseLayout = new QVBoxLayout;
    m_baseLayout->setContentsMargins(0, 0, 0, 0);
    m_baseLayout->setSpacing(0);
    m_baseLayout->addWidget(m_contentFrame);
    m_baseLayout->addWidget(m_footerFrame);
    setStyleSheets();
    setCentralLayout(m_baseLayout);

    connect(m_touchmeBtn, &QPushButton::clicked, this, &KMXValuationBaseWidget::slot_touchmeClicked);
    connect(m_viewBtn, &QPushButton::clicked, this, &KMXValuationBaseWidget::slot_viewBtnClicked);
    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_widgetZoom, this, &KMXValuationBaseWidget::slot_widgetZoom);
}

void KMXValuationBaseWidget::setStyleSheets()
{
    // QString::arg replaces each occurrence of %1, so one call fills in the object name for both
    // the normal and the hover rule.
    const QString style = QStringLiteral(
        "QPushButton#%1{border:0px solid lightgray; color: rgb(60, 157, 246);font: 9pt;font-family:微软雅黑;}"
        "QPushButton#%1:hover{color: rgb(60, 157, 246);font: 9pt ;font-family:微软雅黑;text-decoration: underline;}");
    m_touchmeBtn->setStyleSheet(style.arg(QStringLiteral("m_touchmeBtn")));
    m_viewBtn->setStyleSheet(style.arg(QStringLiteral("m_viewBtn")));
}

void KMXValuationBaseWidget::setContentLayout(QLayout *layout)
{
    // QWidget refuses a second layout while one is installed, so this works once per window; the
    // frame then owns the layout.
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentFrame->setLayout(layout);
}

void KMXValuationBaseWidget::showMaxButton(bool show) { setMaxButtonVisible(show); }

void KMXValuationBaseWidget::setFooterVisible(bool visible) { m_footerFrame->setVisible(visible); }

// Both dialogs are made per click and deleted when they close.
void KMXValuationBaseWidget::slot_touchmeClicked() { kshell::runContactDialog(); }

void KMXValuationBaseWidget::slot_viewBtnClicked() { kshell::runFeedbackDialog(); }

void KMXValuationBaseWidget::slot_widgetZoom(bool)
{
    // Both positions count from the right edge: at a width of 1920 the links start at x = 1837 and
    // 1778. The width decides, not the signal's flag.
    m_touchmeBtn->move(width() - 83, 10);
    m_viewBtn->move(width() - 142, 10);
}

#include "kmxpopupbasewidget.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

KMXPopupBaseWidget::KMXPopupBaseWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(354, 220);
    setTitleBarHeight(40);

    // Lies over the base's logo, title and buttons; presses on it still drag the window.
    m_popTitleFrame = new QFrame(m_titleBar);
    m_popTitleFrame->move(0, 0);
    m_popTitleFrame->setFixedSize(342, 40);
    m_popTitleFrame->setStyleSheet(QStringLiteral("background-color: rgb(242, 242, 242);"));
    m_popTitleFrame->installEventFilter(this);

    m_popTitleLabel = new QLabel(m_popTitleFrame);
    m_popTitleLabel->move(20, 10);
    m_popTitleLabel->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));

    m_popCloseBtn = new QPushButton(m_popTitleFrame);
    m_popCloseBtn->move(311, 10);
    m_popCloseBtn->setFixedSize(19, 19);
    m_popCloseBtn->setCursor(Qt::PointingHandCursor);
    m_popCloseBtn->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/popdelete1.png);"));

    m_contentFrame = new QFrame;
    m_contentFrame->setFixedSize(354, 180);
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_contentFrame);
    setCentralLayout(layout);
}

KMXPopupBaseWidget::~KMXPopupBaseWidget() = default;

void KMXPopupBaseWidget::setTitle(const QString &text)
{
    m_popTitleLabel->setText(text);
    m_popTitleLabel->adjustSize();
}

void KMXPopupBaseWidget::setContentLayout(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentFrame->setLayout(layout);
}

void KMXPopupBaseWidget::setTitleFrameStyle(const QString &style)
{
    m_popTitleFrame->setStyleSheet(style);
}

void KMXPopupBaseWidget::setTitleLabelStyle(const QString &style)
{
    m_popTitleLabel->setStyleSheet(style);
}

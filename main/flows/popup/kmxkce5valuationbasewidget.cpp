/*
 * Builds the shell of the flow window: a content area above a fixed bottom bar with two text
 * links, handed to the base window together as its central layout. A derived window puts its own
 * layout into the content area through setContentLayout. Each link opens a small window that runs
 * modally. The links sit at fixed positions and not in a layout, so a zoom notice from the board
 * is what brings them back to the right edge.
 */
#include "kmxkce5valuationbasewidget.h"

#include "kmxkce5widgets.h"
#include "kshellwindows.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Both selectors name the button by its object name, so the look reaches a button only when it
// carries exactly that name.
QString linkLook(const QString &name)
{
    return QStringLiteral("QPushButton#%1{border:0px solid lightgray; color: rgb(60, 157, 246);font: 9pt;font-family:微软雅黑;}"
                          "QPushButton#%1:hover{color: rgb(60, 157, 246);font: 9pt ;font-family:微软雅黑;text-decoration: underline;}")
        .arg(name);
}

QPushButton *link(QWidget *bar, const QString &name, const QString &text, int x)
{
    auto *button = new QPushButton(text, bar);
    button->setObjectName(name);
    button->move(x, 10);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

KMXKCE5ValuationBaseWidget::KMXKCE5ValuationBaseWidget(QWidget *parent) : KYJKCE5BaseWindow(parent)
{
    kpopup::initPopupResources();
    KYJKCE5BaseWindow::setMaxButtonVisible(false);
    setTitle(QStringLiteral("科尔万造价罗盘—计价指标计算"));

    m_pageFrame = new QFrame;
    m_pageFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *bottom = new QFrame;
    bottom->setStyleSheet(QStringLiteral("background-color: rgb(247, 250, 253);"));
    bottom->setFixedHeight(35);
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_touchmeBtn = link(bottom, QStringLiteral("m_touchmeBtn"), QStringLiteral("联系我们"), 907);
    m_viewBtn = link(bottom, QStringLiteral("m_viewBtn"), QStringLiteral("意见反馈"), 848);

    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_bodyLayout->addWidget(m_pageFrame);
    m_bodyLayout->addWidget(bottom);
    m_touchmeBtn->setStyleSheet(linkLook(m_touchmeBtn->objectName()));
    m_viewBtn->setStyleSheet(linkLook(m_viewBtn->objectName()));
    setCentralLayout(m_bodyLayout);

    connect(m_touchmeBtn, &QPushButton::clicked, this, &KMXKCE5ValuationBaseWidget::slot_touchmeClicked);
    connect(m_viewBtn, &QPushButton::clicked, this, &KMXKCE5ValuationBaseWidget::slot_viewBtnClicked);
    // The board can be null; the links then keep their start positions.
    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_widgetZoom, this, &KMXKCE5ValuationBaseWidget::slot_widgetZoom);
}

KMXKCE5ValuationBaseWidget::~KMXKCE5ValuationBaseWidget() = default;

void KMXKCE5ValuationBaseWidget::setContentLayout(QLayout *layout)
{
    // A QWidget takes one layout and refuses a second, so this is to be called once for a window.
    m_pageFrame->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
}

void KMXKCE5ValuationBaseWidget::setMaxButtonVisible(bool visible)
{
    KYJKCE5BaseWindow::setMaxButtonVisible(visible);
}

// Every click makes a new window; it is freed after its modal run.
void KMXKCE5ValuationBaseWidget::slot_touchmeClicked()
{
    std::unique_ptr<KMXKCE5TouchWidget> window(new KMXKCE5TouchWidget);
    kshell::runModal(window.get());
}

void KMXKCE5ValuationBaseWidget::slot_viewBtnClicked()
{
    std::unique_ptr<KMXKCE5IderaWidget> window(new KMXKCE5IderaWidget);
    kshell::runModal(window.get());
}

void KMXKCE5ValuationBaseWidget::slot_widgetZoom(bool)
{
    // At a width of 990 this gives the start positions again: 990 - 83 = 907 and, on the next
    // line, 990 - 142 = 848.
    m_touchmeBtn->move(width() - 83, 10);
    m_viewBtn->move(width() - 142, 10);
}

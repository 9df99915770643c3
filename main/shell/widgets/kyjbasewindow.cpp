#include "kyjbasewindow.h"

#include "kshellwindows.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <xcb/xcb.h>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace kshell {

bool windowsBlend(const QWidget *window)
{
    // On the X server a compositing manager owns the selection _NET_WM_CM_S<screen>; other
    // platforms (offscreen among them) blend nothing here.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // A connection of its own to the program's display, for the life of the process.
    static int screenNumber = 0;
    static xcb_connection_t *const connection = [] {
        xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return static_cast<xcb_connection_t *>(nullptr);
        }
        return c;
    }();
    if (!connection)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void paintWindowShadow(QWidget *window)
{
    QPainter painter(window);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int w = window->width();
    const int h = window->height();
    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.addRect(10, 10, w - 20, h - 20);
    painter.fillPath(body, QBrush(Qt::white));
    QColor color(0, 0, 0);
    for (int i = 0; i < 10; ++i) {
        QPainterPath ring;
        ring.setFillRule(Qt::WindingFill);
        ring.addRect(10 - i, 10 - i, w - 20 + 2 * i, h - 20 + 2 * i);
        color.setAlpha(int(150 - std::sqrt(double(i)) * 50));
        painter.setPen(color);
        painter.drawPath(ring);
    }
}

QString titleButtonStyle(const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton{border:0px solid lightgray; border-image:url(:/images/Resources/%1);background:transparent;}"
                          "QPushButton:hover{border-image:url(:/images/Resources/%2)}"
                          "QPushButton:pressed{border-image:url(:/images/Resources/%2)}")
        .arg(normal, hover);
}

} // namespace kshell

namespace {

QPushButton *titleButton(QWidget *parent, const QString &normal, const QString &hover, const QString &tip)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setFixedSize(25, 25);
    button->setStyleSheet(kshell::titleButtonStyle(normal, hover));
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

} // namespace

KYJBaseWindow::KYJBaseWindow(QWidget *parent) : QDialog(parent)
{
    kshell::initResources();
    setObjectName(QStringLiteral("KYJBaseWindow"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setAttribute(Qt::WA_TranslucentBackground);

    m_titleBar = new QFrame(this);
    m_titleBar->setFixedHeight(25);
    m_titleBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_titleBar->installEventFilter(this);
    m_titleBar->setStyleSheet(QStringLiteral("QFrame{background:rgb(60, 157, 246);}"));

    m_logoLabel = new QLabel(m_titleBar);
    m_logoLabel->setFixedSize(16, 10);
    m_logoLabel->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/images/Resources/logo.png);}"));
    m_titleLabel = new QLabel(QStringLiteral("科尔万造价罗盘"), m_titleBar);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#ffffff;font-size:12px;margin-left:5px;margin-top:4px;font-family:微软雅黑;}"));

    m_setBtn = titleButton(m_titleBar, QStringLiteral("set.png"), QStringLiteral("set-hove.png"), QString());
    m_minBtn = titleButton(m_titleBar, QStringLiteral("min.png"), QStringLiteral("min-hove.png"), QStringLiteral("最小化"));
    m_maxBtn = titleButton(m_titleBar, QStringLiteral("maxzoom.png"), QStringLiteral("MaxEnter.png"), QStringLiteral("最大化"));
    m_closeBtn = titleButton(m_titleBar, QStringLiteral("close.png"), QStringLiteral("close-hove.png"), QStringLiteral("关闭"));
    m_spacerBtn = new QPushButton(m_titleBar);
    m_spacerBtn->setFixedSize(0, 0);

    auto *leftRow = new QHBoxLayout;
    leftRow->setContentsMargins(6, 0, 0, 0);
    leftRow->addWidget(m_logoLabel);
    leftRow->addWidget(m_titleLabel);
    m_btnLayout = new QHBoxLayout;
    m_btnLayout->setContentsMargins(0, 0, 0, 0);
    m_btnLayout->addWidget(m_setBtn);
    m_btnLayout->addWidget(m_minBtn);
    m_btnLayout->addWidget(m_maxBtn);
    m_btnLayout->addWidget(m_closeBtn);
    m_btnLayout->addWidget(m_spacerBtn);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addLayout(leftRow);
    titleRow->addStretch();
    titleRow->addLayout(m_btnLayout);
    m_titleBarLayout = new QVBoxLayout(m_titleBar);
    m_titleBarLayout->setSpacing(0);
    m_titleBarLayout->setContentsMargins(0, 0, 0, 0);
    m_titleBarLayout->addLayout(titleRow);
    m_titleBarLayout->addStretch();

    m_centerWidget = new QFrame(this);
    m_centerWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_centerWidget->setObjectName(QStringLiteral("m_centerWidget"));
    m_centerWidget->setStyleSheet(QStringLiteral("QFrame#m_centerWidget{background-color: rgb(255, 255, 255);}"));

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(6, 6, 6, 6);
    m_mainLayout->addWidget(m_titleBar);
    m_mainLayout->addWidget(m_centerWidget);

    connect(m_minBtn, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_maxBtn, &QPushButton::clicked, this, &KYJBaseWindow::slot_Maxmized);
    if (g_pNoticeBoard)
        connect(this, &KYJBaseWindow::sig_widgetZoom, g_pNoticeBoard, &NoticeBoard::sig_widgetZoom);
}

KYJBaseWindow::~KYJBaseWindow() = default;

void KYJBaseWindow::setTitle(const QString &text, int maxWidth)
{
    if (maxWidth == 0) {
        m_titleLabel->setText(text);
        return;
    }
    const QFontMetrics metrics(m_titleLabel->font());
    m_titleLabel->setText(metrics.elidedText(text, Qt::ElideRight, maxWidth));
    if (maxWidth > 0 && metrics.horizontalAdvance(text) > maxWidth)
        m_titleLabel->setToolTip(text);
}

void KYJBaseWindow::setTitleBarHeight(int height)
{
    m_titleBar->setFixedHeight(height);
}

void KYJBaseWindow::setCentralLayout(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    m_centerWidget->setLayout(layout);
}

void KYJBaseWindow::hideMinButton() { m_minBtn->hide(); }
void KYJBaseWindow::hideTitleBar() { m_titleBar->hide(); }
void KYJBaseWindow::setMaxButtonVisible(bool visible)
{
    m_bMaxButtonWanted = visible;
    showMaxButtonIfResizable();
}

void KYJBaseWindow::showMaxButtonIfResizable()
{
    // A window of one fixed size cannot be maximised: it shows no button that would do nothing.
    m_maxBtn->setVisible(m_bMaxButtonWanted && minimumSize() != maximumSize());
}
void KYJBaseWindow::setSetButtonVisible(bool visible) { m_setBtn->setVisible(visible); }

void KYJBaseWindow::setCloseButtonIcon(const QString &imagePath)
{
    m_closeBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1);padding:7px 10px 7px 0px;}").arg(imagePath));
    m_closeBtn->setFixedSize(30, 28);
    m_btnLayout->setContentsMargins(0, 0, 10, 0);
}

void KYJBaseWindow::slot_Maxmized()
{
    if (!m_bMaximized) {
        showMaximized();
        m_bMaximized = true;
        m_maxBtn->setToolTip(QStringLiteral("恢复初始"));
        m_maxBtn->setStyleSheet(kshell::titleButtonStyle(QStringLiteral("MaxRestoreNormal.png"), QStringLiteral("minzoom.png")));
        Q_EMIT sig_widgetZoom(true);
    } else {
        showNormal();
        m_bMaximized = false;
        m_maxBtn->setToolTip(QStringLiteral("最大化"));
        m_maxBtn->setStyleSheet(kshell::titleButtonStyle(QStringLiteral("maxzoom.png"), QStringLiteral("MaxEnter.png")));
        Q_EMIT sig_widgetZoom(false);
    }
}

bool KYJBaseWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titleBar && !m_bMaximized) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_bDragging = true;
            m_dragOffset = mouse->globalPos() - pos();
            event->accept();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_bDragging = false;
            event->accept();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KYJBaseWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bDragging || m_bMaximized || event->buttons() == Qt::NoButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    QPoint target = event->globalPos() - m_dragOffset;
    target.setY(qMin(qMax(target.y(), -6), area.bottom() - area.top() - 11));
    move(target);
    event->accept();
}

void KYJBaseWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    // Return and Enter press no default button.
    QWidget::keyPressEvent(event);
}

void KYJBaseWindow::paintEvent(QPaintEvent *)
{
    kshell::paintWindowShadow(this);
    // Cut to its body, the window keeps a one-pixel line of the shadow's band, drawn opaque: the
    // body's edge shows against a page of its own white.
    if (!mask().isEmpty()) {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(QColor(200, 200, 200));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(mask().boundingRect().adjusted(0, 0, -1, -1));
    }
}

void KYJBaseWindow::showEvent(QShowEvent *event)
{
    showMaxButtonIfResizable();
    updateShape();
    QDialog::showEvent(event);
}

void KYJBaseWindow::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QDialog::resizeEvent(event);
}

void KYJBaseWindow::updateShape()
{
    // Only X shows the band black; other platforms blend or have no windows to cut.
    const bool cut = m_mainLayout && QGuiApplication::platformName() == QLatin1String("xcb") && !kshell::windowsBlend(this);
    const QRegion wanted = cut ? QRegion(rect().marginsRemoved(m_mainLayout->contentsMargins() - QMargins(1, 1, 1, 1))) : QRegion();
    if (wanted != mask())
        setMask(wanted);
}

/*
 * Builds, drags and paints the pop-up's frameless window. The constructor rebuilds the inherited
 * title bar and picks window flags and margins by start kind; afterwards the event filter begins
 * and ends a drag and the mouse move handler shifts the window in between, sharing the drag flag
 * and the grip offset. The start kind is asked for again at each paint and each change of the
 * maximise button, while flags and margins stay as constructed. Images are registered first,
 * because styles and painting load them by resource path.
 */
#include "kyjkce5basewindow.h"

#include "shell/kshellwindows.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QColor>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The pop-up also shows the flows' and the shell's images: the program's resource hub registers all.
static void initPopupQrc()
{
    // Q_INIT_RESOURCE must be expanded outside any namespace, hence this file-level function for
    // the kpopup one to call.
    Q_INIT_RESOURCE(kmxpopup);
    kshell::initResources();
}

namespace kpopup {

void initPopupResources()
{
    static const bool done = [] {
        initPopupQrc();
        return true;
    }();
    Q_UNUSED(done);
}

bool isKceMode()
{
    // Without a hand-over record the answer is false; the comparison is case-sensitive.
    return g_pFromOtherAppArg && g_pFromOtherAppArg->m_strAppType == QLatin1String("KCE");
}

QString titleButtonLook(const QString &normal, const QString &hover, const QString &pressed)
{
    return QStringLiteral("QPushButton{border:0px solid lightgray; border-image:url(:/images/Resources/%1);background:transparent;}"
                          "QPushButton:hover{border-image:url(:/images/Resources/%2)}"
                          "QPushButton:pressed{border-image:url(:/images/Resources/%3)}")
        .arg(normal, hover, pressed);
}

} // namespace kpopup

KYJKCE5BaseWindow::KYJKCE5BaseWindow(QWidget *parent) : KYJBaseWindow(parent)
{
    kpopup::initPopupResources();
    setObjectName(QStringLiteral("KYJKCE5BaseWindow"));
    const bool kce = kpopup::isKceMode();
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
    if (kce)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{color:#ffffff;font-size:12px;font-weight:bold;margin-left:5px;margin-top:4px;}"));

    // One horizontal row on the title bar, so a taller bar centres its buttons.
    delete m_titleBarLayout;
    // A widget holds one layout, so the old one has to go before the new row can be installed on
    // the title bar. Deleting a layout leaves its widgets alive, to be added again below.
    m_titleBarLayout = nullptr;
    auto *leftRow = new QHBoxLayout;
    leftRow->setContentsMargins(6, 0, 0, 0);
    leftRow->addWidget(m_logoLabel);
    leftRow->addWidget(m_titleLabel);
    m_btnLayout = new QHBoxLayout;
    m_btnLayout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *button : {m_setBtn, m_minBtn, m_maxBtn, m_closeBtn, m_spacerBtn})
        m_btnLayout->addWidget(button);
    auto *titleRow = new QHBoxLayout(m_titleBar);
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addLayout(leftRow);
    titleRow->addStretch();
    titleRow->addLayout(m_btnLayout);

    m_centralFrame = m_centerWidget;
    m_centralFrame->setObjectName(QString());
    m_centralFrame->setStyleSheet(QString());
    // The body is painted from pixel 6 inwards: margin 6 lets the content reach its edge, margin 7
    // leaves a one-pixel grey ring in the "KCE" start.
    m_mainLayout->setContentsMargins(kce ? 7 : 6, kce ? 7 : 6, kce ? 7 : 6, kce ? 7 : 6);

    // Earlier click connections are dropped, so that one click runs one toggle.
    disconnect(m_maxBtn, &QPushButton::clicked, nullptr, nullptr);
    connect(m_maxBtn, &QPushButton::clicked, this, &KYJKCE5BaseWindow::slot_Maxmized);
    setMaxButtonState(true);
}

KYJKCE5BaseWindow::~KYJKCE5BaseWindow() = default;

void KYJKCE5BaseWindow::setTitleBarColor(const QColor &colour)
{
    m_titleBar->setStyleSheet(QStringLiteral("QFrame{background:rgb(%1,%2,%3);}").arg(colour.red()).arg(colour.green()).arg(colour.blue()));
}

void KYJKCE5BaseWindow::setLogo(const QString &imagePath)
{
    m_logoLabel->setStyleSheet(QStringLiteral("QLabel{border-image:url(%1);}").arg(imagePath));
}

void KYJKCE5BaseWindow::hideLogo() { m_logoLabel->hide(); }

void KYJKCE5BaseWindow::setLogoSize(int width, int height) { m_logoLabel->setFixedSize(width, height); }

void KYJKCE5BaseWindow::setMinButtonStyle(const QString &styleSheet)
{
    m_minBtn->setFixedSize(22, 26);
    m_minBtn->setStyleSheet(styleSheet);
}

void KYJKCE5BaseWindow::setCloseButtonStyle(const QString &styleSheet)
{
    m_closeBtn->setFixedSize(22, 26);
    m_closeBtn->setStyleSheet(styleSheet);
}

void KYJKCE5BaseWindow::setMaxButtonState(bool normal)
{
    m_maxBtn->setToolTip(normal ? QStringLiteral("最大化") : QStringLiteral("恢复初始"));
    if (normal)
        m_maxBtn->setStyleSheet(kpopup::titleButtonLook(QStringLiteral("maxzoom.png"), QStringLiteral("MaxEnter.png"), QStringLiteral("MaxEnter.png")));
    else
        m_maxBtn->setStyleSheet(kpopup::titleButtonLook(QStringLiteral("MaxRestoreNormal.png"), QStringLiteral("minzoom.png"), QStringLiteral("minzoom.png")));
    // The "KCE" start replaces the look set above: state true ends with KCE5-MaxzEnter.png at 22 x
    // 26, elsewhere with maxzoom.png at 25 x 25.
    if (!kpopup::isKceMode()) {
        m_maxBtn->setFixedSize(25, 25);
        return;
    }
    m_maxBtn->setFixedSize(22, 26);
    if (normal)
        m_maxBtn->setStyleSheet(kpopup::titleButtonLook(QStringLiteral("KCE5-MaxzEnter.png"), QStringLiteral("KCE5-MaxEnter-hover.png"), QStringLiteral("KCE5-MaxzEnter-click.png")));
    else
        m_maxBtn->setStyleSheet(kpopup::titleButtonLook(QStringLiteral("KCE5-MaxRestore.png"), QStringLiteral("KCE5-MaxRestore-hover.png"), QStringLiteral("KCE5-MaxRestore-clickl.png")));
}

void KYJKCE5BaseWindow::slot_Maxmized()
{
    if (!m_bMaximized) {
        showMaximized();
        m_bMaximized = true;
        setMaxButtonState(false);
        // Emitted after the flag and the button have changed, so a directly connected receiver
        // finds the new state.
        Q_EMIT sig_widgetZoom(true);
    } else {
        showNormal();
        m_bMaximized = false;
        setMaxButtonState(true);
        Q_EMIT sig_widgetZoom(false);
    }
}

bool KYJKCE5BaseWindow::eventFilter(QObject *watched, QEvent *event)
{
    // No maximised test: the pop-up can be dragged in both states.
    if (watched == m_titleBar || m_bExtraDragArea) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_bDragging = true;
            // Remembers the grip point: a window at (100, 100) pressed at global (250, 105) stores
            // (150, 5), which each move subtracts again.
            m_dragOffset = static_cast<QMouseEvent *>(event)->globalPos() - pos();
            event->accept();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_bDragging = false;
            event->accept();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KYJKCE5BaseWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking also delivers moves without a button; those must not shift the window, even
    // if the drag flag is still set.
    if (!m_bDragging || event->buttons() == Qt::NoButton)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QPoint target = event->globalPos() - m_dragOffset;
    // Only the height is limited. At -6 the painted body, inset by 6, touches the top of the
    // screen; with 1040 available rows from 0 the largest y is 1039 - 11 = 1028, so a strip stays
    // within reach.
    target.setY(qMin(qMax(target.y(), -6), area.bottom() - area.top() - 11));
    move(target);
    event->accept();
}

void KYJKCE5BaseWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // The 20-pixel corners need room for a stretched middle: at 46 it is 6 pixels long, at 45 or
    // less no shadow is drawn.
    if (w > 45 && h > 45) {
        const QString dir = QStringLiteral(":/images/Resources/");
        auto image = [&](const char *name) { return QImage(dir + QLatin1String(name)); };
        auto scaled = [&](const char *name, int sw, int sh) {
            return image(name).scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        };
        painter.drawImage(0, 0, image("shadow_corner1.png"));
        painter.drawImage(w - 20, 0, image("shadow_corner2.png"));
        painter.drawImage(0, h - 20, image("shadow_corner3.png"));
        painter.drawImage(w - 20, h - 20, image("shadow_corner4.png"));
        painter.drawImage(0, 20, scaled("shadow_left.png", 20, h - 40));
        painter.drawImage(w - 20, 20, scaled("shadow_right.png", 20, h - 40));
        painter.drawImage(20, 0, scaled("shadow_top.png", w - 40, 20));
        painter.drawImage(20, h - 20, scaled("shadow_bottom.png", w - 40, 20));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(kpopup::isKceMode() ? QColor(167, 167, 167) : QColor(Qt::white));
    // Drawn last and at any size, so the body covers the inner 14 pixels of the shadow and leaves
    // the outer 6 visible.
    painter.drawRoundedRect(QRect(6, 6, w - 12, h - 12), 2, 2, Qt::AbsoluteSize);
}

#include "kadwindow.h"

#include "ui_kadwindow.h"

#ifndef KADWINDOW_WITHOUT_CLICK
#include "kmxmainstarter.h"
#endif

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

int &steps()
{
    static int counter = 0;
    return counter;
}

// Timers are dropped from their own time-out, so they go once it has returned.
void dropTimer(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->disconnect();
    timer->deleteLater();
    timer = nullptr;
}

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// The picture lives in this library's resources, which a static library must register itself.
static void initAdResources()
{
    Q_INIT_RESOURCE(kadwindow);
}

KAdWindow::KAdWindow(bool quitOnExit, QWidget *parent)
    : QWidget(parent), m_quitOnExit(quitOnExit), m_ui(std::make_unique<Ui::KAdWindow>())
{
    initAdResources();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    // Right-aligned directly below the work area; its origin is not added.
    const QRect area = availableArea();
    move(area.width() - width(), area.height());
    m_ui->label->installEventFilter(this);
    hide();
#ifndef KADWINDOW_WITHOUT_CLICK
    connect(this, &KAdWindow::sig_clicked, this, &KAdWindow::slot_onRun);
#endif
}

KAdWindow::~KAdWindow()
{
    delete m_timer;
    delete m_fade;
}

int KAdWindow::stepCounter()
{
    return steps();
}

QWidget *KAdWindow::picture() const
{
    return m_ui->label;
}

void KAdWindow::start()
{
    dropTimer(m_timer);
    m_timer = new QTimer;
    connect(m_timer, &QTimer::timeout, this, &KAdWindow::slot_move);
    m_timer->start(10);
    show();
}

void KAdWindow::slot_move()
{
    steps() += 2;
    move(x(), y() - (steps() + 10));
    const int threshold = availableArea().height() - height();
    if (y() < threshold)
        slot_onShow();
}

void KAdWindow::slot_onShow()
{
    dropTimer(m_timer);
    show();
    m_timer = new QTimer;
    connect(m_timer, &QTimer::timeout, this, &KAdWindow::slot_onHide);
    m_timer->start(5000);
}

void KAdWindow::slot_onHide()
{
    dropTimer(m_timer);
    // From here on a click does nothing.
    m_ui->label->removeEventFilter(this);
    delete m_fade;
    m_fade = new QPropertyAnimation(this, "windowOpacity");
    connect(m_fade, &QPropertyAnimation::finished, this, &KAdWindow::slot_onExit);
    m_fade->setDuration(3000);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void KAdWindow::slot_onExit()
{
    close();
    if (m_quitOnExit)
        QCoreApplication::quit();
}

#ifndef KADWINDOW_WITHOUT_CLICK
void KAdWindow::slot_onRun()
{
    if (m_launched)
        return;
    m_launched = true;
    KMXMainStarter::start();
    close();
    if (m_quitOnExit)
        QCoreApplication::quit();
}
#endif

bool KAdWindow::eventFilter(QObject *watched, QEvent *event)
{
#ifndef KADWINDOW_WITHOUT_CLICK
    if (watched == m_ui->label && event->type() == QEvent::MouseButtonRelease)
        Q_EMIT sig_clicked();
#endif
    return QWidget::eventFilter(watched, event);
}

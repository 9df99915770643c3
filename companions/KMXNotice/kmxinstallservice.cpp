#include "kmxinstallservice.h"

#include "kmxmainstarter.h"
#include "ui_kmxinstallservice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace {

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void setPixelFont(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

} // namespace

static void initNoticeResources()
{
    Q_INIT_RESOURCE(kmxnotice);
}

KMXInstallService::KMXInstallService(QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::KMiniWindow>())
{
    initNoticeResources();
    setAttribute(Qt::WA_MouseTracking);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_ui->setupUi(this);
    // The form keeps families only; the texts are 14 pixels high.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->label_2), static_cast<QWidget *>(m_ui->label_7),
                       static_cast<QWidget *>(m_ui->label), static_cast<QWidget *>(m_ui->pushButton)})
        setPixelFont(w, 14);
    connect(m_ui->pushButton_Close, &QPushButton::clicked, this, &KMXInstallService::slot_onExit);
    connect(m_ui->pushButton, &QPushButton::clicked, this, &KMXInstallService::slot_execKMXMain);

    // Right-aligned directly below the work area, then up into its corner; the area's origin is
    // not added.
    const QRect area = availableArea();
    move(area.width() - width(), area.height());
    m_animation = new QPropertyAnimation(this, "pos");
    m_animation->setDuration(2000);
    m_animation->setStartValue(pos());
    m_animation->setEndValue(QPoint(area.width() - width(), area.height() - height()));
    m_animation->start();

    m_closeTimer = new QTimer;
    connect(m_closeTimer, &QTimer::timeout, this, &KMXInstallService::slot_closeAdWin);
    m_closeTimer->start(7000);
}

KMXInstallService::~KMXInstallService()
{
    delete m_closeTimer;
    delete m_animation;
}

void KMXInstallService::slot_closeAdWin()
{
    if (m_closeTimer) {
        m_closeTimer->stop();
        m_closeTimer->disconnect();
        // Called from its own time-out: it goes once that has returned.
        m_closeTimer->deleteLater();
        m_closeTimer = nullptr;
    }
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
    m_animation = new QPropertyAnimation(this, "windowOpacity");
    connect(m_animation, &QPropertyAnimation::finished, this, &QWidget::close);
    m_animation->setDuration(4000);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->start();
}

void KMXInstallService::slot_execKMXMain()
{
    KMXMainStarter::start();
    close();
}

void KMXInstallService::slot_onExit()
{
    close();
    QCoreApplication::exit(0);
}

void KMXInstallService::mousePressEvent(QMouseEvent *event)
{
    QDialog::mousePressEvent(event);
}

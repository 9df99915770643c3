#include "kmxminiwindow.h"

#include "kshellwindows.h"
#include "pages/kflowwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kshell {

namespace {
KMiniWindowClock g_qtClock;
KMiniWindowClock *g_clock = nullptr;

QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

void KMiniWindowClock::startTimer(QTimer *timer, int ms) { timer->start(ms); }
void KMiniWindowClock::startAnimation(QAbstractAnimation *animation) { animation->start(); }

KMiniWindowClock *miniWindowClock() { return g_clock ? g_clock : &g_qtClock; }
void setMiniWindowClock(KMiniWindowClock *clock) { g_clock = clock; }

QString flowWindowTitleOf(const QString &kind)
{
    if (kind.compare(QLatin1String("kvq"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("造价罗盘-土建算量指标计算");
    if (kind.compare(QLatin1String("krb"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("造价罗盘-钢筋算量指标计算");
    return QString();
}

bool bringFlowWindowForward(const QString &kind)
{
    const QString title = flowWindowTitleOf(kind);
    if (title.isEmpty())
        return false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() != title)
            continue;
        const QRect area = availableArea();
        window->move((area.width() - window->width()) / 2, (area.height() - window->height()) / 2);
        window->showNormal();
        window->activateWindow();
        return true;
    }
    return false;
}

} // namespace kshell

namespace {
const QString kBorders = QStringLiteral("border-left:1px solid rgb(153,153,153);border-right:1px solid rgb(153,153,153);");
const QString kButtonStyle = QStringLiteral(
    "QPushButton{background-image:url(:/images/Resources/mini_button.png);border:none;"
    "font:12px \"宋体\";color:rgb(102,102,102);}");
const QString kTextStyle = QStringLiteral("QLabel{font:14px \"微软雅黑\";color:rgb(51, 51, 51);}");

QLabel *label(QWidget *parent, const QString &name = QString())
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}
} // namespace

KMiniWindow::KMiniWindow(QWidget *parent) : QWidget(parent)
{
    kshell::initResources();
    m_bQuitOnClose = true;
    kshell::setMiniWindowWaiting(true);
    setWindowTitle(QStringLiteral("造价罗盘通知窗口"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    buildForm();

    const QRect area = kshell::availableArea();
    move(area.width() - width() - 5, area.height() - height() - 100);

    m_pTimer = new QTimer;
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &KMiniWindow::slot_closeAdWin);
    kshell::miniWindowClock()->startTimer(m_pTimer, 10000);
}

KMiniWindow::~KMiniWindow()
{
    delete m_pTimer;
    delete m_pFadeAnimation;
}

void KMiniWindow::buildForm()
{
    setObjectName(QStringLiteral("KMiniWindow"));
    resize(376, 220);
    setMinimumSize(376, 220);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    QLabel *topLine = label(this, QStringLiteral("label_12"));
    topLine->setText(QStringLiteral("TextLabel"));
    topLine->setFixedHeight(1);
    topLine->setStyleSheet(QStringLiteral("background-color:rgb(20,90,163);border:none;"));
    layout->addWidget(topLine);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("widget"));
    panel->setFixedSize(376, 168);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#widget{background-color:white;") + kBorders + QLatin1Char('}'));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QWidget(panel);
    header->setObjectName(QStringLiteral("widget_3"));
    header->setFixedHeight(27);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setSpacing(0);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    auto *logoColumn = new QVBoxLayout;
    logoColumn->setSpacing(0);
    QLabel *logoGap = label(header);
    logoGap->setFixedSize(120, 7);
    logoColumn->addWidget(logoGap);
    QLabel *logo = label(header);
    logo->setFixedWidth(120);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/Resources/mini_logo.png")));
    logoColumn->addWidget(logo);
    headerLayout->addLayout(logoColumn);
    QLabel *headerGap = label(header);
    headerGap->setFixedWidth(224);
    headerLayout->addWidget(headerGap);
    m_closeButton = new QPushButton(header);
    m_closeButton->setObjectName(QStringLiteral("pushButton_Close"));
    m_closeButton->setFixedSize(10, 10);
    m_closeButton->setStyleSheet(
        QStringLiteral("QPushButton{background-image:url(:/images/Resources/mini_close.png);border:none;}"));
    headerLayout->addWidget(m_closeButton);
    panelLayout->addWidget(header);

    QLabel *gapAbove = label(panel);
    gapAbove->setFixedHeight(45);
    panelLayout->addWidget(gapAbove);

    auto *message = new QWidget(panel);
    message->setObjectName(QStringLiteral("widget_4"));
    message->setFixedHeight(48);
    auto *messageLayout = new QHBoxLayout(message);
    messageLayout->setSpacing(0);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *indent = label(message);
    indent->setMinimumWidth(33);
    indent->setMaximumWidth(32);
    messageLayout->addWidget(indent);
    QLabel *icon = label(message);
    icon->setFixedWidth(48);
    icon->setPixmap(QPixmap(QStringLiteral(":/images/Resources/mini_11.png")));
    messageLayout->addWidget(icon);
    messageLayout->addSpacing(20);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    for (const QString &text : {QStringLiteral("您的工程已成功保存，建议您启动"), QStringLiteral("造价罗盘进行指标积累和审核")}) {
        QLabel *line = label(message);
        line->setText(text);
        line->setMinimumHeight(24);
        line->setStyleSheet(kTextStyle);
        lines->addWidget(line);
    }
    messageLayout->addLayout(lines);
    panelLayout->addWidget(message);

    QLabel *gapBelow = label(panel);
    gapBelow->setFixedHeight(48);
    panelLayout->addWidget(gapBelow);
    layout->addWidget(panel);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setFixedSize(376, 50);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#widget_2{background-color:rgb(245, 246, 251);") + kBorders + QLatin1Char('}'));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(0);
    barLayout->setContentsMargins(0, 0, 0, 1);
    barLayout->addSpacing(101);
    m_calcButton = new QPushButton(QStringLiteral("计算指标"), bar);
    m_calcButton->setObjectName(QStringLiteral("pushButton_JSZB"));
    m_calcButton->setFixedSize(72, 24);
    m_calcButton->setStyleSheet(kButtonStyle);
    barLayout->addWidget(m_calcButton);
    QLabel *buttonGap = label(bar);
    buttonGap->setFixedSize(30, 50);
    barLayout->addWidget(buttonGap);
    m_nextButton = new QPushButton(QStringLiteral("下次计算"), bar);
    m_nextButton->setObjectName(QStringLiteral("pushButton_JXHT"));
    m_nextButton->setFixedSize(72, 24);
    m_nextButton->setStyleSheet(kButtonStyle);
    barLayout->addWidget(m_nextButton);
    barLayout->addSpacing(94);
    layout->addWidget(bar);

    QLabel *bottomLine = label(this);
    bottomLine->setFixedHeight(1);
    bottomLine->setStyleSheet(QStringLiteral("background-color:rgb(153,153,153);border:none;"));
    layout->addWidget(bottomLine);

    connect(m_calcButton, &QPushButton::clicked, this, &KMiniWindow::slot_showWindow);
    connect(m_closeButton, &QPushButton::clicked, this, &KMiniWindow::slot_closeByButton);
    connect(m_nextButton, &QPushButton::clicked, this, &KMiniWindow::slot_xczs);
}

void KMiniWindow::slot_closeAdWin()
{
    if (m_pTimer) {
        m_pTimer->stop();
        m_pTimer->disconnect();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    if (m_pFadeAnimation) {
        m_pFadeAnimation->stop();
        delete m_pFadeAnimation;
        m_pFadeAnimation = nullptr;
    }
    m_pFadeAnimation = new QPropertyAnimation(this, QByteArrayLiteral("windowOpacity"));
    m_pFadeAnimation->setDuration(4000);
    m_pFadeAnimation->setStartValue(1.0);
    m_pFadeAnimation->setEndValue(0.0);
    connect(m_pFadeAnimation, &QPropertyAnimation::finished, this, &KMiniWindow::slot_close);
    kshell::miniWindowClock()->startAnimation(m_pFadeAnimation);
}

void KMiniWindow::end(const char *event)
{
    doUserBehavior(QLatin1String(event), QString());
    if (m_bQuitOnClose)
        QCoreApplication::quit();
    close();
}

void KMiniWindow::slot_close() { end("minimsg_close"); }
void KMiniWindow::slot_closeByButton() { end("minimsg_close"); }
void KMiniWindow::slot_xczs() { end("minimsg_next"); }

void KMiniWindow::slot_showWindow()
{
    doUserBehavior(QStringLiteral("ninimsg_calc"), QString());
    m_bQuitOnClose = false;
    kshell::setMiniWindowWaiting(false);
    kshell::bringFlowWindowForward(g_pFromOtherAppArg->m_strAppType);
    // The fade keeps running; it closes the hidden notice later without quitting.
    hide();
}

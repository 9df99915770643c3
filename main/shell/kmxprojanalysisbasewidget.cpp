#include "kmxprojanalysisbasewidget.h"
#include "ktokenreplies.h"

#include "kshellwindows.h"
#include "widgets/kyjbasewindow.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

constexpr int kTokenTimeoutMs = 10000;

QString navStyle(const QString &name, const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton#%1{border-image: url(:/images/Resources/%2);}QPushButton#%1:hover{border-image: url(:/images/Resources/%3);}")
        .arg(name, normal, hover);
}

QPushButton *windowButton(QWidget *parent, const QString &name, const QString &tip, const QString &image)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(30, 28);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setStyleSheet(navStyle(name, image + QStringLiteral(".png"), image + QStringLiteral("-hove.png")));
    return button;
}

QPushButton *navButton(QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(128, 97);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString logFile()
{
    return g_strLogPathFileName;
}

} // namespace

KMXProjAnalysisBaseWidget::KMXProjAnalysisBaseWidget(QWidget *parent, bool opaque)
    : QWidget(parent), m_bOpaque(opaque)
{
    kshell::initResources();
    setObjectName(QStringLiteral("KMXProjAnalysisBaseWidget"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    if (!opaque)
        setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);

    m_titleBar = new QFrame(this);
    m_titleBar->setObjectName(QStringLiteral("m_titleBar"));
    m_titleBar->setFixedHeight(98);
    m_titleBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_titleBar->setContentsMargins(0, 0, 0, 0);
    m_titleBar->setStyleSheet(QStringLiteral("QFrame#m_titleBar{background-color: rgb(60, 157, 246);}"));

    auto *logo = new QLabel(m_titleBar);
    logo->setFixedSize(16, 10);
    logo->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/images/Resources/logo.png);}"));
    m_titleLabel = new QLabel(QStringLiteral("科尔万造价罗盘"), m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("m_titleLabel"));
    m_titleLabel->setFont(QFont(QStringLiteral("微软雅黑"), 8));
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel#m_titleLabel{color: rgb(255, 255, 255);}"));

    m_avatarArea = new QFrame(m_titleBar);
    m_avatarArea->setObjectName(QStringLiteral("framess"));
    // Room for the login link beside the avatar, not over it.
    m_avatarArea->setFixedSize(124, 55);
    m_avatarArea->setContentsMargins(0, 0, 0, 0);
    m_avatarArea->setCursor(Qt::PointingHandCursor);
    m_circleFrame = new QFrame(m_avatarArea);
    m_circleFrame->setObjectName(QStringLiteral("circleframe"));
    m_circleFrame->setGeometry(0, 0, 52, 52);
    m_circleFrame->setStyleSheet(QStringLiteral("QFrame#circleframe{border-image: url(:/images/Resources/nosignal11.png);}"));
    iconLabel = new QPushButton(m_avatarArea);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setFlat(true);

    m_calculateBtn = navButton(m_titleBar, QStringLiteral("m_calculateBtn"));
    m_myObjectBtn = navButton(m_titleBar, QStringLiteral("m_myObjectBtn"));
    m_skillBtn = navButton(m_titleBar, QStringLiteral("m_skillBtn"));
    m_setButton = windowButton(m_titleBar, QStringLiteral("m_setButton"), QStringLiteral("设置"), QStringLiteral("set"));
    m_minButton = windowButton(m_titleBar, QStringLiteral("m_minButton"), QStringLiteral("最小化"), QStringLiteral("min"));
    m_closeButton = windowButton(m_titleBar, QStringLiteral("m_closeButton"), QStringLiteral("关闭"), QStringLiteral("close"));

    m_centerWidget = new QWidget(this);
    m_centerWidget->setObjectName(QStringLiteral("m_centerWidget"));
    m_centerWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    // Left column: logo and title above the avatar.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    titleRow->addWidget(logo);
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    auto *avatarRow = new QHBoxLayout;
    avatarRow->setContentsMargins(10, 0, 0, 0);
    avatarRow->addWidget(m_avatarArea);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(10, 0, 0, 10);
    left->addLayout(titleRow);
    left->addLayout(avatarRow);
    auto *nav = new QHBoxLayout;
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    nav->addWidget(m_calculateBtn);
    nav->addWidget(m_myObjectBtn);
    nav->addWidget(m_skillBtn);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch();
    buttons->addWidget(m_setButton);
    buttons->addWidget(m_minButton);
    buttons->addWidget(m_closeButton);
    auto *right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addSpacerItem(new QSpacerItem(0, 70, QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *bar = new QHBoxLayout(m_titleBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addLayout(left);
    bar->addStretch();
    bar->addLayout(nav);
    bar->addStretch();
    bar->addLayout(right);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(0);
    main->addWidget(m_titleBar);
    main->addWidget(m_centerWidget);

    m_userInfoDialog = kshell::createAccountPopup(this);
    if (m_userInfoDialog) {
        m_userInfoDialog->hide();
        m_userInfoDialog->installEventFilter(this);
    }
    m_titleBar->installEventFilter(this);
    m_avatarArea->installEventFilter(this);
    if (isNetOK() && isLoginSuccess())
        setLoggedInLook();
    else
        setLoggedOutLink();

    connect(iconLabel, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_userIconClicked);
    connect(m_minButton, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_setButton, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_setWidget);
    connect(m_calculateBtn, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_calculateClicked);
    connect(m_myObjectBtn, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_myObjectClicked);
    connect(m_myObjectBtn, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_myObjectClicked_md);
    connect(m_skillBtn, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_skillClicked);
    if (g_pNoticeBoard) {
        connect(g_pNoticeBoard, &NoticeBoard::sig_loadUserIcon, this, &KMXProjAnalysisBaseWidget::slot_loadUserIcon);
        connect(this, &KMXProjAnalysisBaseWidget::sig_openWidget, g_pNoticeBoard, &NoticeBoard::slot_openValmainwidget);
        connect(g_pNoticeBoard, &NoticeBoard::sig_changedTitle, this, &KMXProjAnalysisBaseWidget::slot_changedTitle);
        connect(g_pNoticeBoard, &NoticeBoard::sig_quitLogin, this, &KMXProjAnalysisBaseWidget::slot_quitLogin);
    }
    setNavigationState(0);
    connect(m_minButton, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_minClick_md);
    connect(m_setButton, &QPushButton::clicked, this, &KMXProjAnalysisBaseWidget::slot_DropMenu_md);
}

KMXProjAnalysisBaseWidget::~KMXProjAnalysisBaseWidget() = default;

void KMXProjAnalysisBaseWidget::setNavigationState(int state)
{
    struct Look {
        const char *normal;
        const char *hover;
    };
    static const Look looks[4][3] = {
        {{"object-select.png", "object-select.png"}, {"myobject.png", "myobject-select.png"}, {"zhibiaonet.png", "zhibiaonet-hover.png"}},
        {{"object.png", "object-select.png"}, {"myobject-select.png", "myobject-select.png"}, {"zhibiaonet.png", "zhibiaonet-hover.png"}},
        {{"object.png", "object-select.png"}, {"myobject.png", "myobject-select.png"}, {"zhibiaonet-hover.png", "zhibiaonet-hover.png"}},
        {{"object.png", "object-select.png"}, {"myobject.png", "myobject-select.png"}, {"skill.png", "skill-select.png"}},
    };
    if (state < 0 || state > 3)
        return;
    m_nNavState = state;
    QPushButton *buttons[3] = {m_calculateBtn, m_myObjectBtn, m_skillBtn};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setStyleSheet(navStyle(buttons[i]->objectName(), QLatin1String(looks[state][i].normal),
                                           QLatin1String(looks[state][i].hover)));
        if (state < 3)
            buttons[i]->setCursor(Qt::PointingHandCursor);
    }
}

void KMXProjAnalysisBaseWidget::setLoggedOutLink()
{
    iconLabel->setText(QStringLiteral("点击登录"));
    iconLabel->setGeometry(56, 27, 68, 25);
    iconLabel->setCursor(Qt::PointingHandCursor);
    iconLabel->setStyleSheet(QStringLiteral(
        "QPushButton#iconLabel{border:0px;font: 10pt; color: rgb(255, 255, 255);font-family:微软雅黑;text-align:left;}"
        "QPushButton#iconLabel:hover,QPushButton#iconLabel:pressed{border:0px;font: 10pt; color: rgb(255, 255, 255);font-family:微软雅黑;text-decoration: underline;}"));
    iconLabel->setVisible(true);
}

void KMXProjAnalysisBaseWidget::setLoggedInLook()
{
    m_circleFrame->setStyleSheet(QStringLiteral("QFrame#circleframe{border-image: url(") + kglobal::userIconFile() + QStringLiteral(");}"));
    iconLabel->setVisible(true);
    iconLabel->setGeometry(44, 43, 33, 9);
    iconLabel->setText(QString());
    iconLabel->setCursor(Qt::ArrowCursor);
    iconLabel->setStyleSheet(QStringLiteral("QPushButton#iconLabel{border:0px;border-image: url(:/images/Resources/vip.png);}"));
}

void KMXProjAnalysisBaseWidget::slot_calculateClicked()
{
    doUserBehavior(QStringLiteral("calcular"), QString());
    setNavigationState(0);
    Q_EMIT sig_openWidget(0);
}

void KMXProjAnalysisBaseWidget::slot_myObjectClicked()
{
    setNavigationState(1);
    Q_EMIT sig_openWidget(1);
}

void KMXProjAnalysisBaseWidget::slot_myObjectClicked_md()
{
    doUserBehavior(QStringLiteral("myIndex"), QString());
}

void KMXProjAnalysisBaseWidget::slot_changedTitle(int)
{
    setNavigationState(1);
    Q_EMIT sig_openWidget(1);
}

void KMXProjAnalysisBaseWidget::slot_skillClicked()
{
    doUserBehavior(QStringLiteral("zbwebsite"), QString());
    if (m_nNavState != 2)
        m_nPageNavState = m_nNavState;
    setNavigationState(2);
    if (isLoginSuccess()) {
        writeTxtFile(logFile(), {QStringLiteral("登录状态下打开指标网从科尔万云读取logintoken")});
        m_bTokenPending = true;
        if (!m_network)
            m_network = new QNetworkAccessManager(this);
        // The access token travels in a header, never in an address.
        QNetworkRequest request{QUrl(g_strgetLoginToken)};
        request.setRawHeader("Authorization", "Bearer " + g_pUserInfo->m_strAccessToken.toUtf8());
        request.setTransferTimeout(kTokenTimeoutMs);
        QNetworkReply *reply = m_network->get(request);
        connect(reply, &QNetworkReply::finished, this, &KMXProjAnalysisBaseWidget::slot_getLoginTokenSCC);
    } else {
        writeTxtFile(logFile(), {QStringLiteral("未登录状态打开指标网")});
        openIndexSite(QUrl(g_strServerUrl));
    }
}

void KMXProjAnalysisBaseWidget::openIndexSite(const QUrl &url)
{
    if (!kshell::openInBrowser(url))
        kshell::showMessage(this, QStringLiteral("科尔万造价罗盘"),
                            {QStringLiteral("未找到可用的网页浏览器"), QStringLiteral("请安装浏览器后再打开指标网")});
    showPageTab();
}

void KMXProjAnalysisBaseWidget::showPageTab()
{
    if (m_nNavState == 2)
        setNavigationState(m_nPageNavState);
}

void KMXProjAnalysisBaseWidget::slot_getLoginTokenSCC()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply)
        reply->deleteLater();
    if (!m_bTokenPending || !reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_bTokenPending = false;
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        showPageTab();
        // The account's token was refused: the login has expired, the main window says so.
        if (status == 401) {
            kglobal::reportRefusedCredential();
            return;
        }
        QString reason;
        if (reply->error() == QNetworkReply::OperationCanceledError)
            reason = QStringLiteral("连接服务超时");
        else if (status > 0)
            reason = QStringLiteral("服务出错（状态 %1）").arg(status);
        else
            reason = QStringLiteral("无法连接服务");
        indexSiteFailed(reason);
        return;
    }
    // The token goes only to the configured web site, as a query value.
    const QUrl link = kshell::indexSiteLink(reply->readAll(), g_strZbUrl, g_pUserInfo->m_strTenantId);
    if (link.isEmpty()) {
        showPageTab();
        indexSiteFailed(QStringLiteral("服务没有给出指标网的登录凭据"));
        return;
    }
    openIndexSite(link);
}

void KMXProjAnalysisBaseWidget::indexSiteFailed(const QString &reason)
{
    writeTxtFile(logFile(), {QStringLiteral("指标网没有打开：") + reason});
    kshell::showMessage(this, QStringLiteral("科尔万造价罗盘"),
                        {QStringLiteral("指标网暂时无法打开：") + reason, QStringLiteral("请检查网络连接后，再点击“指标网”重试")});
}

void KMXProjAnalysisBaseWidget::slot_qqClicked()
{
    doUserBehavior(QStringLiteral("qqclient"), QString());
    setNavigationState(3);
    // The messenger's own link scheme has no handler on this platform: the web chat serves.
    QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    const QString chat = ini.value(QStringLiteral("Url/SupportWebChatUrl"), g_strZbUrl + QStringLiteral("webchat.html")).toString();
    kshell::openInBrowser(QUrl(chat));
}

void KMXProjAnalysisBaseWidget::openLoginFromAvatar()
{
    QWidget *login = kshell::createLoginWindow();
    if (!login)
        return;
    m_loginWindow = login;
    login->move(x() + width() / 2 - 177, y() + height() / 2 - 110);
    kshell::runModal(login);
}

void KMXProjAnalysisBaseWidget::slot_userIconClicked()
{
    if (isLoginSuccess())
        return;
    openLoginFromAvatar();
    doUserBehavior(QStringLiteral("userlogin"), QString());
}

void KMXProjAnalysisBaseWidget::slot_closeUserInfoDialog()
{
    if (m_userInfoDialog)
        m_userInfoDialog->hide();
    if (m_closeTimer) {
        m_closeTimer->stop();
        m_closeTimer->deleteLater();
        m_closeTimer = nullptr;
    }
}

void KMXProjAnalysisBaseWidget::slot_setWidget()
{
    if (!m_setDialog) {
        m_setDialog = kshell::createSettingsMenu(this);
        if (!m_setDialog)
            return;
        connect(m_setDialog, SIGNAL(sig_closeDlg()), this, SLOT(slot_menuClose()));
        // The drop-down's frame around its menu, right-aligned under the gear.
        const QMenu *menu = m_setDialog->findChild<QMenu *>();
        m_setDialog->setFixedSize(menu ? menu->size() + QSize(12, 12) : QSize(191, 298));
        m_setDialog->installEventFilter(this);
    }
    m_setDialog->move(746 + 191 - m_setDialog->width(), 23);
    m_setDialog->show();
}

void KMXProjAnalysisBaseWidget::slot_menuClose()
{
    if (m_setDialog)
        m_setDialog->deleteLater();
    m_setDialog = nullptr;
}

void KMXProjAnalysisBaseWidget::slot_loadUserIcon()
{
    if (g_pUserInfo->isUserIconStored()) {
        setLoggedInLook();
        return;
    }
    m_circleFrame->setStyleSheet(QStringLiteral("QFrame#circleframe{border-image: url(:/images/Resources/nosignal11.png);}"));
    setLoggedOutLink();
    if (!isNetOK())
        kshell::showNetworkDownNotice(this, QPoint(39, 92));
}

void KMXProjAnalysisBaseWidget::slot_quitLogin()
{
    setLoggedOutLink();
}

void KMXProjAnalysisBaseWidget::slot_minClick_md()
{
    doUserBehavior(QStringLiteral("main_minclick"), QString());
}

void KMXProjAnalysisBaseWidget::slot_DropMenu_md()
{
    doUserBehavior(QStringLiteral("main_dropmenu"), QString());
}

void KMXProjAnalysisBaseWidget::slot_webChanged(int, const QString &) {}

bool KMXProjAnalysisBaseWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_titleBar) {
        if (type == QEvent::MouseButtonPress) {
            m_bDragging = true;
            m_dragOffset = static_cast<QMouseEvent *>(event)->globalPos() - pos();
            event->accept();
        } else if (type == QEvent::MouseButtonRelease) {
            m_bDragging = false;
            event->accept();
        }
    } else if (watched == m_avatarArea) {
        if (type == QEvent::Enter && isLoginSuccess() && m_userInfoDialog) {
            m_userInfoDialog->move(pos() + QPoint(34, 90));
            m_userInfoDialog->show();
        } else if (type == QEvent::Leave && isLoginSuccess()) {
            if (m_closeTimer) {
                m_closeTimer->stop();
                m_closeTimer->deleteLater();
            }
            m_closeTimer = new QTimer(this);
            m_closeTimer->setSingleShot(true);
            connect(m_closeTimer, &QTimer::timeout, this, &KMXProjAnalysisBaseWidget::slot_closeUserInfoDialog);
            m_closeTimer->start(200);
        } else if (type == QEvent::MouseButtonPress && !isLoginSuccess()) {
            openLoginFromAvatar();
        }
    } else if (m_userInfoDialog && watched == m_userInfoDialog) {
        if (type == QEvent::Enter && isLoginSuccess()) {
            if (m_closeTimer) {
                m_closeTimer->stop();
                m_closeTimer->disconnect(this);
                m_closeTimer->deleteLater();
                m_closeTimer = nullptr;
            }
            m_userInfoDialog->show();
        } else if (type == QEvent::Leave) {
            m_userInfoDialog->hide();
        }
    } else if (m_setDialog && watched == m_setDialog && type == QEvent::Leave) {
        m_setDialog->close();
    }
    return QWidget::eventFilter(watched, event);
}

void KMXProjAnalysisBaseWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bDragging || event->buttons() == Qt::NoButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int limit = (screen ? screen->availableGeometry().height() : 0) - 12;
    QPoint target = event->globalPos() - m_dragOffset;
    target.setY(qMax(-6, qMin(target.y(), limit)));
    move(target);
    event->accept();
}

void KMXProjAnalysisBaseWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void KMXProjAnalysisBaseWidget::paintEvent(QPaintEvent *)
{
    kshell::paintWindowShadow(this);
}

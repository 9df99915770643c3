#include "kmxuserloadwidget.h"

#include "kmxmain.h"
#include "kpasswordstore.h"
#include "kshellservices.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kgetproxy.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSettings>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kNetworkDown = QStringLiteral("当前网络连接中断，请确定网络连接后再次登陆");
const QString kBadAccount = QStringLiteral("用户名或密码输入错误，请重试");
const QString kLinkDown = QStringLiteral("当前网络连接中断，请确定网络连接后重新尝试");
const QString kNoKeyring = QStringLiteral("系统钥匙串不可用，密码未保存");
const QString kWarningStyle = QStringLiteral("background-color: rgb(251, 227, 192); color: rgb(255, 68, 0);");

QString imageButtonStyle(const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton{border-image:url(:/images/Resources/%1);}"
                          "QPushButton:hover,QPushButton:pressed{border-image:url(:/images/Resources/%2);}")
        .arg(normal, hover);
}

QPushButton *imageButton(QWidget *parent, const QString &name, const QSize &size, const QString &normal, const QString &hover)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setStyleSheet(imageButtonStyle(normal, hover));
    return button;
}

QLabel *placedLabel(QWidget *parent, const QString &name, const QString &text, const QPoint &at)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedHeight(16);
    label->adjustSize();
    label->move(at);
    return label;
}

KMXIconLineEdit *proxyField(QWidget *parent, const QString &name, const QSize &size, const QPoint &at)
{
    auto *field = new KMXIconLineEdit(QString(), QString(), QString(), parent);
    field->setObjectName(name);
    field->setTextMargins(0, 0, 0, 0);
    field->setFixedSize(size);
    field->move(at);
    return field;
}

bool mainWindowExists()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<KMXMain *>(widget))
            return true;
    }
    return false;
}

} // namespace

KMXUserLoadWidget::KMXUserLoadWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    hideTitleBar();
    // Tall enough that the login button keeps clear of the bottom edge.
    setFixedSize(398, 313);
    setWindowTitle(QStringLiteral("UserLogin"));

    auto *outer = new QWidget;
    m_outerStack = new QStackedLayout(outer);
    m_outerStack->addWidget(buildLoginPage());
    m_outerStack->addWidget(buildProxyPage());
    auto *central = new QVBoxLayout;
    central->addWidget(outer);
    setCentralLayout(central);

    fillRemembered();

    // Proxy page from the stored values.
    const int storedType = g_strProxyType.toInt();
    if (!g_strProxyType.isEmpty())
        m_agentTypeCBox->setCurrentIndex(qBound(0, storedType, 2));
    if (storedType > 0) {
        if (!g_strProxyPlace.isEmpty())
            m_spaceLEdit->setText(g_strProxyPlace);
        if (!g_strProxyPort.isEmpty())
            m_portLEdit->setText(g_strProxyPort);
    }
    if (m_agentTypeCBox->currentIndex() < 1) {
        setProxyFieldsEnabled(false);
        m_testBtn->setEnabled(false);
    } else {
        setProxyFieldsEnabled(true);
        m_testBtn->setEnabled(!m_spaceLEdit->text().isEmpty());
    }
    // A stored proxy is put into effect at once only for the automatic login. Its user and
    // password are never the account's: they exist only when typed on the proxy page.
    if (!g_strProxyType.isEmpty() && g_strAutoLoad.toInt() == 1 && storedType > 0) {
        m_strProxyPlace = g_strProxyPlace;
        m_strProxyPort = g_strProxyPort;
        m_strProxyType = g_strProxyType;
        makeProxy(storedType);
    }

    connect(m_loadBtn, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_loadClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_agentCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_findPasswordBtn, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_findPassword);
    connect(m_registrationBtn, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_registration);
    connect(m_autoLoadCBox, &QCheckBox::stateChanged, this, &KMXUserLoadWidget::slot_autoCheckChanged);
    connect(m_rememberPass, &QCheckBox::stateChanged, this, &KMXUserLoadWidget::slot_rememberCheckChanged);
    connect(m_setBtnLogin, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_changedWidget);
    connect(m_testBtn, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_test);
    if (g_pNoticeBoard) {
        connect(g_pNoticeBoard, &NoticeBoard::sig_testProxyOk, this, &KMXUserLoadWidget::slot_testProxyOK);
        connect(this, &KMXUserLoadWidget::sig_girManShow, g_pNoticeBoard, &NoticeBoard::sig_girManShow);
    }
    connect(m_agentTypeCBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &KMXUserLoadWidget::slot_currentIndexChanged);
    connect(m_spaceLEdit, &QLineEdit::textEdited, this, &KMXUserLoadWidget::slot_spaceLineEditChanged);
    for (QLineEdit *field : {static_cast<QLineEdit *>(m_userNameLEdit), static_cast<QLineEdit *>(m_passwordLEdit),
                             static_cast<QLineEdit *>(m_portLEdit)})
        connect(field, &QLineEdit::textEdited, this, &KMXUserLoadWidget::slot_hideWarningText);
    connect(m_agentConfirmBtn, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_agentConfirm);
    connect(m_agentCancelBtn, &QPushButton::clicked, this, &KMXUserLoadWidget::slot_agentCancel);
    connect(m_movie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) { slot_textMove(int(state)); });
    connect(this, &KMXUserLoadWidget::sig_currentchanged, m_loginStack, &QStackedLayout::setCurrentIndex);
}

KMXUserLoadWidget::~KMXUserLoadWidget()
{
    // A login still running must not answer a window that is gone.
    stopObserving();
}

QFrame *KMXUserLoadWidget::buildLoginPage()
{
    auto *page = new QFrame;
    page->setObjectName(QStringLiteral("firstFrame"));
    page->setStyleSheet(QStringLiteral("QFrame#firstFrame{background-color: rgb(255, 255, 255);font-family:微软雅黑;}"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_loginTitle = new QFrame(page);
    m_loginTitle->setObjectName(QStringLiteral("loginTitleFrame"));
    m_loginTitle->setFixedHeight(70);
    m_loginTitle->setStyleSheet(QStringLiteral("QFrame#loginTitleFrame{background-color: rgb(60, 157, 246);border-image:url(:/images/Resources/load-head.png);}"));
    m_loginTitle->installEventFilter(this);
    m_setBtnLogin = imageButton(m_loginTitle, QStringLiteral("m_setBtn"), QSize(13, 13), QStringLiteral("load-set.png"), QStringLiteral("load-set.png"));
    m_closeButton = imageButton(m_loginTitle, QStringLiteral("m_closeButton"), QSize(13, 14), QStringLiteral("load-cloae.png"), QStringLiteral("load-cloae.png"));
    auto *titleRow = new QHBoxLayout(m_loginTitle);
    titleRow->setContentsMargins(0, 10, 10, 0);
    titleRow->setSpacing(0);
    titleRow->addStretch();
    titleRow->addWidget(m_setBtnLogin, 0, Qt::AlignTop);
    titleRow->addSpacing(3);
    titleRow->addWidget(m_closeButton, 0, Qt::AlignTop);
    column->addWidget(m_loginTitle);

    m_messageLabel = new QLabel(page);
    m_messageLabel->setFixedHeight(25);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setFont(QFont(QStringLiteral("微软雅黑"), 10));
    column->addWidget(m_messageLabel);

    auto *area = new QWidget(page);
    m_loginStack = new QStackedLayout(area);

    auto *form = new QFrame;
    form->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    m_userNameEdit = new KMXIconLineEdit(QStringLiteral("请输入造价罗盘帐号"), QStringLiteral(":/images/Resources/loadusername.png"),
                                         QStringLiteral(":/images/Resources/loadusername_click.png"), form);
    m_userNameEdit->setFixedWidth(245);
    m_passwordEdit = new KMXIconLineEdit(QStringLiteral("请输入密码"), QStringLiteral(":/images/Resources/key.png"),
                                         QStringLiteral(":/images/Resources/key_click.png"), form);
    m_passwordEdit->setFixedWidth(245);
    // No input method and no prediction while the password is typed.
    m_passwordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData);
    m_passwordEdit->installEventFilter(this);
    m_autoLoadCBox = new QCheckBox(QStringLiteral("自动登录"), form);
    m_autoLoadCBox->setObjectName(QStringLiteral("m_autoLoadCBox"));
    m_autoLoadCBox->setCursor(Qt::PointingHandCursor);
    m_rememberPass = new QCheckBox(QStringLiteral("记住密码"), form);
    m_rememberPass->setObjectName(QStringLiteral("m_rememberPass"));
    m_rememberPass->setCursor(Qt::PointingHandCursor);
    m_loadBtn = imageButton(form, QStringLiteral("m_loadBtn"), QSize(250, 38), QStringLiteral("load.png"), QStringLiteral("load_click.png"));
    m_registrationBtn = new QPushButton(QStringLiteral("免费注册"), form);
    m_registrationBtn->setObjectName(QStringLiteral("m_registrationBtn"));
    m_registrationBtn->setFlat(true);
    m_registrationBtn->setFixedWidth(56);
    m_registrationBtn->move(320, 9);
    m_registrationBtn->setCursor(Qt::PointingHandCursor);
    m_registrationBtn->setStyleSheet(QStringLiteral("QPushButton{border:0px;color: rgb(60, 157, 246);}QPushButton:hover{text-decoration: underline;}"));
    m_findPasswordBtn = new QPushButton(QStringLiteral("找回密码"), form);
    m_findPasswordBtn->setObjectName(QStringLiteral("m_findPasswordBtn"));
    m_findPasswordBtn->setFlat(true);
    m_findPasswordBtn->setFixedWidth(56);
    m_findPasswordBtn->move(320, 48);
    m_findPasswordBtn->setCursor(Qt::PointingHandCursor);
    m_findPasswordBtn->setStyleSheet(QStringLiteral("QPushButton{border:0px;color: rgb(89, 89, 89);}QPushButton:hover{text-decoration: underline;}"));
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(m_autoLoadCBox);
    boxes->addStretch();
    boxes->addWidget(m_rememberPass);
    auto *fields = new QVBoxLayout;
    fields->setSpacing(0);
    fields->addWidget(m_userNameEdit);
    fields->addSpacing(10);
    fields->addWidget(m_passwordEdit);
    fields->addSpacing(10);
    fields->addLayout(boxes);
    fields->addSpacing(15);
    fields->addWidget(m_loadBtn, 0, Qt::AlignHCenter);
    fields->addSpacing(20);
    auto *centred = new QHBoxLayout(form);
    centred->addStretch();
    centred->addLayout(fields);
    centred->addStretch();
    m_loginStack->addWidget(form);

    auto *waiting = new QFrame;
    waiting->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 239);"));
    auto *gif = new QLabel(waiting);
    gif->setObjectName(QStringLiteral("m_waitgifLabel"));
    gif->setGeometry(21, 50, 139, 98);
    m_movie = new QMovie(QStringLiteral(":/images/Resources/loadwait.gif"), QByteArray(), this);
    gif->setMovie(m_movie);
    m_movie->start();
    auto *busy = new QLabel(QStringLiteral("正在登录，请稍后"), waiting);
    busy->setFont(QFont(QStringLiteral("微软雅黑"), 18));
    busy->move(141, 90);
    auto *hello = new QLabel(QStringLiteral("您好"), waiting);
    hello->setFont(QFont(QStringLiteral("微软雅黑"), 18));
    hello->move(141, 55);
    m_loginStack->addWidget(waiting);
    column->addWidget(area);
    return page;
}

QFrame *KMXUserLoadWidget::buildProxyPage()
{
    auto *page = new QFrame;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_agentTitle = new QFrame(page);
    m_agentTitle->setObjectName(QStringLiteral("agentTitleFrame"));
    m_agentTitle->setFixedHeight(70);
    m_agentTitle->setStyleSheet(QStringLiteral("QFrame#agentTitleFrame{background-color: rgb(60, 157, 246);border-image:url(:/images/Resources/logo_agnet-title.png);}"));
    m_agentTitle->installEventFilter(this);
    m_agentCloseBtn = imageButton(m_agentTitle, QStringLiteral("m_agentCloseBtn"), QSize(13, 14), QStringLiteral("load-cloae.png"), QStringLiteral("load-cloae.png"));
    m_agentCloseBtn->move(398 - 12 - 10 - 13, 10);
    column->addWidget(m_agentTitle);

    auto *centre = new QFrame(page);
    centre->setObjectName(QStringLiteral("agentCenFrame"));
    centre->setStyleSheet(QStringLiteral("QFrame#agentCenFrame{background-color: rgb(255, 255, 255);}QLabel{color: rgb(89, 89, 89);font: 10pt;font-family:微软雅黑;}"));
    placedLabel(centre, QStringLiteral("typeLabel"), QStringLiteral("类型:"), QPoint(27, 58));
    m_agentTypeCBox = new QComboBox(centre);
    m_agentTypeCBox->setObjectName(QStringLiteral("m_agentTypeCBox"));
    m_agentTypeCBox->setFixedSize(90, 24);
    m_agentTypeCBox->move(65, 54);
    m_agentTypeCBox->addItems({QStringLiteral("不使用代理"), QStringLiteral("HTTP代理"), QStringLiteral("SOCKS5代理")});
    placedLabel(centre, QStringLiteral("placeLabel"), QStringLiteral("地址:"), QPoint(165, 58));
    m_spaceLEdit = proxyField(centre, QStringLiteral("m_spaceLEdit"), QSize(80, 24), QPoint(201, 54));
    placedLabel(centre, QStringLiteral("portLabel"), QStringLiteral("端口:"), QPoint(291, 58));
    m_portLEdit = proxyField(centre, QStringLiteral("m_portLEdit"), QSize(46, 24), QPoint(326, 54));
    placedLabel(centre, QStringLiteral("usernameLabel"), QStringLiteral("用户名:"), QPoint(15, 98));
    m_userNameLEdit = proxyField(centre, QStringLiteral("m_userNameLEdit"), QSize(90, 24), QPoint(65, 94));
    placedLabel(centre, QStringLiteral("passLabel"), QStringLiteral("密码:"), QPoint(165, 98));
    m_passwordLEdit = proxyField(centre, QStringLiteral("m_passwordLEdit"), QSize(80, 24), QPoint(201, 94));
    m_passwordLEdit->setEchoMode(QLineEdit::Password);
    m_testBtn = new QPushButton(centre);
    m_testBtn->setObjectName(QStringLiteral("m_testBtn"));
    m_testBtn->setFixedSize(46, 24);
    m_testBtn->move(326, 94);
    m_testBtn->setCursor(Qt::PointingHandCursor);
    m_testBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/agent-ok.png);}QPushButton:disabled{border-image:url(:/images/Resources/agent.png);}"));
    m_agentWarningLabel = new QLabel(centre);
    m_agentWarningLabel->setObjectName(QStringLiteral("m_agentWarningLabel"));
    m_agentWarningLabel->setGeometry(0, 147, 389, 25);
    m_agentWarningLabel->setAlignment(Qt::AlignCenter);
    m_agentWarningLabel->hide();
    column->addWidget(centre, 1);

    auto *bottom = new QFrame(page);
    bottom->setObjectName(QStringLiteral("agentbottomFrame"));
    bottom->setFixedHeight(40);
    bottom->setStyleSheet(QStringLiteral("QFrame#agentbottomFrame{background-color: rgb(157, 206, 250);}"));
    m_agentConfirmBtn = imageButton(bottom, QStringLiteral("m_agentConfirmBtn"), QSize(88, 24), QStringLiteral("agent-confirm.png"), QStringLiteral("agent-confirm-hover.png"));
    m_agentConfirmBtn->move(194, 8);
    m_agentCancelBtn = imageButton(bottom, QStringLiteral("m_agentCancelBtn"), QSize(80, 24), QStringLiteral("agent-cancel.png"), QStringLiteral("agent-cancel-hover.png"));
    m_agentCancelBtn->move(292, 8);
    column->addWidget(bottom);
    return page;
}

void KMXUserLoadWidget::fillRemembered()
{
    const QString user = g_pUserInfo->m_strUserName;
    QString password;
    if (!user.isEmpty() && KPasswordStore::instance()->read(user, &password) != KPasswordStore::Result::Ok)
        password.clear();
    auto fill = [&] {
        m_userNameEdit->setUserText(user);
        m_passwordEdit->setUserText(password);
    };
    bool okAuto = false;
    const int autoLogin = g_strAutoLoad.toInt(&okAuto);
    if (okAuto && autoLogin == 1) {
        m_autoLoadCBox->setChecked(true);
        m_rememberPass->setChecked(true);
        fill();
    } else if (okAuto && autoLogin == 0) {
        m_autoLoadCBox->setChecked(false);
        const bool remember = g_strRememberPass.toInt() == 1;
        m_rememberPass->setChecked(remember);
        if (remember)
            fill();
    } else {
        m_autoLoadCBox->setChecked(true);
        m_rememberPass->setChecked(true);
        if (!user.isEmpty() && !password.isEmpty())
            fill();
    }
}

int KMXUserLoadWidget::loginPage() const { return m_loginStack->currentIndex(); }
int KMXUserLoadWidget::outerPage() const { return m_outerStack->currentIndex(); }
QString KMXUserLoadWidget::messageText() const { return m_messageLabel->text(); }
bool KMXUserLoadWidget::isMessageVisible() const { return !m_messageLabel->isHidden() && !m_messageLabel->text().isEmpty(); }

void KMXUserLoadWidget::setMessage(const QString &text, bool warning)
{
    m_messageLabel->setStyleSheet(warning ? kWarningStyle : QStringLiteral("background-color: rgb(239, 239, 239); color: rgb(255, 68, 0);"));
    m_messageLabel->setText(text);
    m_messageLabel->show();
}

void KMXUserLoadWidget::slot_loadClicked()
{
    m_messageLabel->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 239); color: rgb(255, 68, 0);"));
    m_messageLabel->setText(QString());
    const QString user = m_userNameEdit->isShowingHint() ? QString() : m_userNameEdit->text();
    const QString password = m_passwordEdit->isShowingHint() ? QString() : m_passwordEdit->text();
    g_pUserInfo->m_strUserName = user;
    g_pUserInfo->m_strPassword = password;
    Q_EMIT sig_currentchanged(1);
    m_setBtnLogin->hide();
    m_bObserving = true;
    if (!kshell::startLogin(this, user, password)) {
        m_bObserving = false;
        Q_EMIT sig_currentchanged(0);
        m_setBtnLogin->show();
    }
}

void KMXUserLoadWidget::stopObserving()
{
    if (!m_bObserving)
        return;
    m_bObserving = false;
    kshell::stopLogin(this);
}

void KMXUserLoadWidget::onLoginStatus(int nStatus, int nError)
{
    stopObserving();
    if (nStatus == 1 && nError == 0) {
        loginSucceeded();
        return;
    }
    // Every other answer is a failed login: back to the form with its reason.
    Q_EMIT sig_currentchanged(0);
    m_setBtnLogin->show();
    setMessage(nError == 2 ? kBadAccount : kNetworkDown, true);
}

void KMXUserLoadWidget::loginSucceeded()
{
    const QString user = m_userNameEdit->isShowingHint() ? QString() : m_userNameEdit->text();
    const QString password = m_passwordEdit->isShowingHint() ? QString() : m_passwordEdit->text();
    ReadConfigFile *config = ReadConfigFile::getInstance();
    config->setValue(QStringLiteral("UserInfo"), QStringLiteral("UserName"), aesEncrypt(user, true));
    config->setValue(QStringLiteral("UserInfo"), QStringLiteral("AotoLogin"), m_autoLoadCBox->isChecked() ? 1 : 0);
    config->setValue(QStringLiteral("UserInfo"), QStringLiteral("RememberPassword"), m_rememberPass->isChecked() ? 1 : 0);
    {
        // The password never stays in the file; an old value goes now.
        QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
        ini.remove(QStringLiteral("UserInfo/UserPassword"));
    }
    KPasswordStore *store = KPasswordStore::instance();
    if (m_rememberPass->isChecked()) {
        if (store->store(user, password) != KPasswordStore::Result::Ok) {
            setMessage(kNoKeyring, true);
            writeLog(kNoKeyring);
        }
    } else {
        store->remove(user);
    }
    const bool whole = g_pFromOtherAppArg->m_strAppType == QLatin1String("Whole");
    if (mainWindowExists()) {
        if (whole)
            Q_EMIT sig_girManShow();
    } else {
        auto *window = new KMXMain;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        if (QWidget *centre = window->centreWidget())
            QMetaObject::invokeMethod(centre, "slot_updateWeb");
        const bool popupShown = g_pUserInfo->popupwindowstyle == 1 && g_pUserInfo->popupwinversion >= g_nAdSystemVertion;
        if (!popupShown && whole)
            Q_EMIT sig_girManShow();
    }
    close();
}

void KMXUserLoadWidget::slot_sureClicked()
{
    Q_EMIT sig_usernamepasError(0);
}

void KMXUserLoadWidget::openAccountPage(const QString &path)
{
    if (!isNetOK() || !kshell::openInBrowser(QUrl(g_strAccountServiceUrl + path)))
        setMessage(kLinkDown, false);
}

void KMXUserLoadWidget::slot_findPassword()
{
    openAccountPage(QStringLiteral("/forgetInit"));
}

void KMXUserLoadWidget::slot_registration()
{
    openAccountPage(QStringLiteral("/register"));
}

void KMXUserLoadWidget::slot_Result() {}

void KMXUserLoadWidget::slot_autoCheckChanged(int state)
{
    doUserBehavior(QStringLiteral("Login_autoLogin"), QString());
    if (state == Qt::Checked)
        m_rememberPass->setChecked(true);
}

void KMXUserLoadWidget::slot_rememberCheckChanged(int state)
{
    doUserBehavior(QStringLiteral("Login_rememberPassword"), QString());
    if (state == Qt::Unchecked)
        m_autoLoadCBox->setChecked(false);
}

void KMXUserLoadWidget::slot_changedWidget()
{
    m_outerStack->setCurrentIndex(1);
    doUserBehavior(QStringLiteral("Login_proxy"), QString());
}

void KMXUserLoadWidget::setProxyFieldsEnabled(bool enabled)
{
    for (QWidget *field : {static_cast<QWidget *>(m_spaceLEdit), static_cast<QWidget *>(m_portLEdit),
                           static_cast<QWidget *>(m_userNameLEdit), static_cast<QWidget *>(m_passwordLEdit)})
        field->setEnabled(enabled);
}

void KMXUserLoadWidget::slot_currentIndexChanged(int index)
{
    m_agentWarningLabel->hide();
    if (index == 0) {
        setProxyFieldsEnabled(false);
        m_testBtn->setEnabled(false);
    } else {
        setProxyFieldsEnabled(true);
        m_testBtn->setEnabled(!m_spaceLEdit->text().isEmpty());
    }
}

void KMXUserLoadWidget::slot_spaceLineEditChanged(const QString &text)
{
    m_agentWarningLabel->hide();
    m_testBtn->setEnabled(!text.isEmpty());
}

void KMXUserLoadWidget::slot_hideWarningText(const QString &)
{
    m_agentWarningLabel->hide();
}

void KMXUserLoadWidget::copyProxyPage()
{
    m_strProxyPlace = m_spaceLEdit->text();
    m_strProxyUser = m_userNameLEdit->text();
    m_strProxyPassword = m_passwordLEdit->text();
    m_strProxyPort = m_portLEdit->text();
    m_strProxyType = QString::number(m_agentTypeCBox->currentIndex());
}

void KMXUserLoadWidget::makeProxy(int type)
{
    QNetworkProxy::ProxyType kind;
    if (type == 1)
        kind = QNetworkProxy::HttpProxy;
    else if (type == 2)
        kind = QNetworkProxy::Socks5Proxy;
    else if (type == 0)
        kind = QNetworkProxy::NoProxy; // "no proxy" confirmed: the earlier one goes out of effect
    else
        return;
    delete m_proxy;
    m_proxy = new KGetProxy(kind, m_strProxyPlace, m_strProxyPort.toInt(), m_strProxyUser, m_strProxyPassword);
}

void KMXUserLoadWidget::slot_test()
{
    copyProxyPage();
    makeProxy(m_strProxyType.toInt());
    if (!m_proxy)
        return;
    setProxyFieldsEnabled(false);
    m_testBtn->setEnabled(false);
    m_agentTypeCBox->setEnabled(false);
    m_proxy->slot_testProxyOk();
}

void KMXUserLoadWidget::slot_testProxyOK(bool ok)
{
    if (ok) {
        m_agentWarningLabel->setText(QStringLiteral("成功连接到代理服务器"));
        m_agentWarningLabel->setStyleSheet(QStringLiteral("color: rgb(60, 157, 246); background-color: rgb(255, 255, 255);"));
    } else {
        m_agentWarningLabel->setText(QStringLiteral("无法连接到代理服务器"));
        m_agentWarningLabel->setStyleSheet(QStringLiteral("color: rgb(255, 68, 0); background-color: rgb(251, 227, 192);"));
    }
    m_agentWarningLabel->show();
    setProxyFieldsEnabled(true);
    m_testBtn->setEnabled(!m_spaceLEdit->text().isEmpty());
    m_agentTypeCBox->setEnabled(true);
}

void KMXUserLoadWidget::slot_agentConfirm()
{
    m_outerStack->setCurrentIndex(0);
    copyProxyPage();
    g_strProxyPlace = m_strProxyPlace;
    g_strProxyPort = m_strProxyPort;
    g_strProxyType = m_strProxyType;
    makeProxy(m_strProxyType.toInt());
    ReadConfigFile::getInstance()->saveProxy({m_strProxyType, m_strProxyPlace, m_strProxyPort});
    m_agentWarningLabel->hide();
}

void KMXUserLoadWidget::slot_agentCancel()
{
    m_outerStack->setCurrentIndex(0);
    m_agentWarningLabel->hide();
}

void KMXUserLoadWidget::slot_textMove(int state)
{
    if (state == QMovie::NotRunning)
        m_movie->start();
}

bool KMXUserLoadWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_loginTitle || watched == m_agentTitle) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_bDragging = true;
            m_dragOffset = static_cast<QMouseEvent *>(event)->globalPos() - pos();
            event->accept();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_bDragging = false;
            event->accept();
        }
    } else if (watched == m_passwordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            slot_loadClicked();
            return true;
        }
    }
    return KYJBaseWindow::eventFilter(watched, event);
}

void KMXUserLoadWidget::mouseMoveEvent(QMouseEvent *event)
{
    KYJBaseWindow::mouseMoveEvent(event);
}

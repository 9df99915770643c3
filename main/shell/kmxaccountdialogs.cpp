/*
 * Builds three account windows: the pop-up that logs out, the login asked for after the session
 * expired, and the notice that the account was used elsewhere. They share g_pUserInfo and report
 * by signals, the first and the last through g_pNoticeBoard when there is one. A logout with
 * windows to ask goes out as sig_quitChildCancelDlg and is finished in slot_closeWin when the
 * board emits sig_quitUser. The two login windows pass themselves to kshell::startLogin, get the
 * answer in onLoginStatus, and have to call stopLogin before they go; m_bObserving tells whether
 * that is due.
 */
#include "kmxaccountdialogs.h"
#include "ktokenreplies.h"

#include "kmxuserloadwidget.h"
#include "kshellservices.h"
#include "kshellwindows.h"
#include "widgets/kmxiconlineedit.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTokenTimeoutMs = 10000;
const QString kOrange = QStringLiteral("background-color: rgb(251, 227, 192); color: rgb(255, 68, 0);");

// The button belongs to parent and stands at a fixed point outside any layout. The two-argument
// arg fills %1 and %2 in one pass, so a % inside a file name is not taken for a place marker.
QPushButton *pictureButton(QWidget *parent, const QString &name, const QString &normal, const QString &hover, const QPoint &at)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedSize(107, 35);
    button->move(at);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/%1);}QPushButton:hover{border-image:url(:/images/Resources/%2);}")
                              .arg(normal, hover));
    return button;
}

} // namespace

// ---- the account pop-up ----

KMXUserInfoDialog::KMXUserInfoDialog(QWidget *parent) : KMXToolTip(parent)
{
    setFixedSize(279, 320);
    setBorderColor(QColor(235, 235, 235));
    setStyleSheet(QStringLiteral("font: 9pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    m_userName = new QLabel(g_pUserInfo->m_strUserName);
    m_userName->setFixedHeight(15);
    m_userName->setMaximumWidth(170);
    m_userName->setStyleSheet(QStringLiteral("color: rgb(60, 157, 246);"));
    m_quitBtn = new QPushButton(QStringLiteral("退出登录"));
    m_quitBtn->setFlat(true);
    m_quitBtn->setFixedHeight(15);
    m_quitBtn->setCursor(Qt::PointingHandCursor);
    m_quitBtn->setStyleSheet(QStringLiteral("QPushButton{border:0px;}QPushButton:hover{text-decoration: underline;}"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 31, 0);
    row->addWidget(m_userName);
    row->addSpacing(15);
    row->addWidget(m_quitBtn);
    row->addStretch();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 32, 0, 0);
    column->addLayout(row);
    column->addStretch();
    setContentLayout(column);

    connect(m_quitBtn, &QPushButton::clicked, this, &KMXUserInfoDialog::slot_quit);
    // Without a board the button still logs out when no window has to be asked. With one, the
    // board passes the request along, and its sig_quitUser brings the end of the chain back here.
    if (g_pNoticeBoard) {
        connect(this, &KMXUserInfoDialog::sig_quit, g_pNoticeBoard, &NoticeBoard::slot_loginSucess);
        connect(this, &KMXUserInfoDialog::sig_quitChildCancelDlg, g_pNoticeBoard, &NoticeBoard::sig_quitChildCancelDlg);
        connect(g_pNoticeBoard, &NoticeBoard::sig_quitUser, this, &KMXUserInfoDialog::slot_closeWin);
    }
}

void KMXUserInfoDialog::showEvent(QShowEvent *event)
{
    // The account may have changed since the pop-up was made.
    m_userName->setText(g_pUserInfo->m_strUserName);
    KMXToolTip::showEvent(event);
}

// Collects the windows to ask and starts the chain with the first. Say g_mapThread holds A, B and
// C, B is already in g_lstDelThreadID, C is a comparison, and g_hashSteelExtractorWidget maps D to
// "false": ids shrinks to A, grows to A and D, and the signal carries A with the rest, [D]. With
// nothing left to ask, the logout happens at once.
void KMXUserInfoDialog::slot_quit()
{
    doUserBehavior(QStringLiteral("loginout"), QString());
    // The account stays logged in while the chain asks the job windows: a window whose user
    // saves on the way still saves for it, and a chain the user calls off leaves it as it was.
    // It is logged out when the chain ends (slot_closeWin).
    const int n = g_mapThread.size();
    qDebug() << "KMXUserInfoDialog-slot_quit-g_mapThread" << n << "=========";
    if (n < 1) {
        slot_closeWin();
        return;
    }
    QList<QString> ids = g_mapThread.keys();
    for (const QString &ending : g_lstDelThreadID.snapshot())
        ids.removeAll(ending);
    // A comparison has no window to ask: a chain handed to it would stop there. Its jobs end with
    // the session, when the main window goes back to the login (KMXMain::endSession).
    for (const QString &id : QList<QString>(ids))
        if (g_mapCompareThread.contains(id))
            ids.removeAll(id);
    qDebug() << "KMXUserInfoDialog-close()-lRuningThread" << ids.size() << "=========";
    const auto quantity = g_hashSteelExtractorWidget.snapshot();
    if (!quantity.isEmpty()) {
        qDebug() << "KMXUserInfoDialog-close()-g_hashSteelExtractorWidget" << quantity.size() << "=========";
        for (auto it = quantity.cbegin(); it != quantity.cend(); ++it) {
            if (it.value() == QLatin1String("false"))
                ids.append(it.key());
        }
    }
    if (ids.isEmpty()) {
        slot_closeWin();
        return;
    }
    const QString first = ids.takeFirst();
    Q_EMIT sig_quitChildCancelDlg(first, ids);
}

void KMXUserInfoDialog::slot_closeWin()
{
    // sig_quit goes last, so its receivers already find the login flag down and
    // g_hashSteelExtractorWidget empty.
    close();
    g_pUserInfo->m_nAccountType = 1;
    g_pUserInfo->m_bLoginSuccess = false;
    g_hashSteelExtractorWidget.clear();
    Q_EMIT sig_quit(false);
}

// ---- the login again after it expired ----

KMXReLoginDlg::KMXReLoginDlg(QWidget *parent)
    : KMXPopupBaseWidget(parent), m_strUserName(g_pUserInfo->m_strUserName), m_strPassword(g_pUserInfo->m_strPassword),
      m_strLoginLocation(g_pUserInfo->m_strLoginLocation)
{
    // The initialisers have kept the name, password and login location, because a refused login
    // clears them in g_pUserInfo and onLoginStatus has to put them back.
    setObjectName(QStringLiteral("KMXReLoginDlg"));
    setTitle(QStringLiteral("重新登录"));
    setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    setFixedSize(354, 260);

    auto *page = new QFrame;
    page->setFixedSize(350, 226);
    auto *first = new QLabel(QStringLiteral("您的登录已过期，请输入密码重新登录"), page);
    first->setObjectName(QStringLiteral("reLoginText"));
    first->setStyleSheet(QStringLiteral("QLabel#reLoginText{font: 10pt; color: rgb(0, 0, 0);}"));
    first->move(30, 12);
    auto *second = new QLabel(QStringLiteral("各窗口中的工程和计算结果都会保留"), page);
    second->move(30, 38);
    m_account = new QLabel(QStringLiteral("帐号：") + m_strUserName, page);
    m_account->setObjectName(QStringLiteral("reLoginAccount"));
    m_account->move(30, 66);
    m_password = new KMXIconLineEdit(QStringLiteral("请输入密码"), QStringLiteral(":/images/Resources/key.png"),
                                     QStringLiteral(":/images/Resources/key_click.png"), page);
    m_password->setObjectName(QStringLiteral("reLoginPassword"));
    m_password->setHeight(30);
    m_password->setFixedWidth(290);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData);
    m_password->move(30, 92);
    m_message = new QLabel(page);
    m_message->setObjectName(QStringLiteral("reLoginMessage"));
    m_message->setStyleSheet(QStringLiteral("QLabel#reLoginMessage{font: 9pt; color: rgb(255, 68, 0);}"));
    m_message->setGeometry(30, 128, 300, 20);
    m_message->hide();
    m_loginBtn = pictureButton(page, QStringLiteral("reLoginButton"), QStringLiteral("trySign.png"), QStringLiteral("trySign-hover.png"),
                               QPoint(50, 160));
    m_logoutBtn = new QPushButton(QStringLiteral("退出登录"), page);
    m_logoutBtn->setObjectName(QStringLiteral("reLogoutButton"));
    m_logoutBtn->setFixedSize(107, 35);
    m_logoutBtn->move(182, 160);
    m_logoutBtn->setCursor(Qt::PointingHandCursor);
    m_logoutBtn->setStyleSheet(QStringLiteral("QPushButton#reLogoutButton{border:0px;background-color: rgb(153, 153, 153);color: white;font: 13px;}"
                                              "QPushButton#reLogoutButton:hover{background-color: rgb(120, 120, 120);}"));
    auto *content = new QVBoxLayout;
    content->setSpacing(0);
    content->addWidget(page);
    setContentLayout(content);

    connect(m_loginBtn, &QPushButton::clicked, this, &KMXReLoginDlg::slot_login);
    connect(m_password, &QLineEdit::returnPressed, this, &KMXReLoginDlg::slot_login);
    // Logging out is an answer and goes through finish. The close button below just closes, and
    // closeEvent turns that into Dismissed.
    connect(m_logoutBtn, &QPushButton::clicked, this, [this] { finish(LoggedOut); });
    connect(m_popCloseBtn, &QPushButton::clicked, this, &QWidget::close);
}

KMXReLoginDlg::~KMXReLoginDlg()
{
    stopObserving();
    // Gone without an answer (the program ends): as if closed.
    settle(Dismissed);
}

// Can be called at each exit: without a running observation it does nothing. The flag falls before
// stopLogin, so a call that comes back in here ends at once.
void KMXReLoginDlg::stopObserving()
{
    if (!m_bObserving)
        return;
    m_bObserving = false;
    kshell::stopLogin(this);
}

// Locks the login, logout and password controls, so a second login or a logout cannot cross the
// running one. The window can still be closed, which counts as Dismissed. Ending the wait leaves
// the message text to the caller.
void KMXReLoginDlg::setWaiting(bool waiting)
{
    m_loginBtn->setEnabled(!waiting);
    m_logoutBtn->setEnabled(!waiting);
    m_password->setEnabled(!waiting);
    if (waiting)
        showMessage(QStringLiteral("正在登录，请稍候"), false);
}

void KMXReLoginDlg::showMessage(const QString &text, bool fault)
{
    m_message->setStyleSheet(fault ? QStringLiteral("QLabel#reLoginMessage{font: 9pt; color: rgb(255, 68, 0);}")
                                   : QStringLiteral("QLabel#reLoginMessage{font: 9pt; color: rgb(89, 89, 89);}"));
    m_message->setText(text);
    m_message->show();
}

void KMXReLoginDlg::slot_login()
{
    // The Return key and the button both come here, so a login already running or an outcome
    // already reported has to be ignored.
    if (m_bObserving || m_bFinished)
        return;
    // While the hint shows, the field holds no password; without this check the hint could be
    // tried as one.
    const QString password = m_password->isShowingHint() ? QString() : m_password->text();
    if (password.isEmpty()) {
        showMessage(QStringLiteral("请输入密码"), true);
        m_password->setFocus();
        return;
    }
    setWaiting(true);
    // Raised before the call, so that an answer given within startLogin finds the observation open
    // and closes it. A start that fails takes the same way as a failed login, as status 2 with
    // error 1.
    m_bObserving = true;
    if (!kshell::startLogin(this, m_strUserName, password))
        onLoginStatus(2, 1);
}

// Success is exactly status 1 with error 0 and ends the window as LoggedIn. Otherwise the window
// stays for another try: error 2 shows the wrong-password text, other values, such as the 1 from a
// failed start, the connection text.
void KMXReLoginDlg::onLoginStatus(int nStatus, int nError)
{
    stopObserving();
    if (nStatus == 1 && nError == 0) {
        finish(LoggedIn);
        return;
    }
    // A refused login clears the account it was for; the session's goes on with the windows.
    g_pUserInfo->m_strUserName = m_strUserName;
    g_pUserInfo->m_strPassword = m_strPassword;
    g_pUserInfo->m_strLoginLocation = m_strLoginLocation;
    g_pUserInfo->m_bLoginSuccess = true;
    // The field is enabled again before it gets the focus, as a disabled widget cannot take it.
    // Its text is selected, so typing replaces the old password.
    setWaiting(false);
    showMessage(nError == 2 ? QStringLiteral("密码不正确，请重新输入") : QStringLiteral("无法连接科尔万指标服务，请检查网络连接后重试"), true);
    m_password->selectAll();
    m_password->setFocus();
}

// The first outcome counts and is sent once; true tells the caller that it was this one. After
// LoggedIn, finish closes the window, closeEvent comes here with Dismissed and gets false, so no
// second signal goes out.
bool KMXReLoginDlg::settle(Outcome outcome)
{
    if (m_bFinished)
        return false;
    m_bFinished = true;
    stopObserving();
    Q_EMIT sig_finished(outcome);
    return true;
}

void KMXReLoginDlg::finish(Outcome outcome)
{
    if (settle(outcome))
        close();
}

void KMXReLoginDlg::closeEvent(QCloseEvent *event)
{
    // Its own close: nothing of the session changes; the windows keep what they hold.
    settle(Dismissed);
    KMXPopupBaseWidget::closeEvent(event);
}

// ---- the logged-in-elsewhere notice ----

KMXOfflineDlg::KMXOfflineDlg(int source, QWidget *parent)
    : KMXPopupBaseWidget(parent), m_nSource(source), m_strUserName(g_pUserInfo->m_strUserName),
      m_strPassword(g_pUserInfo->m_strPassword)
{
    m_textList = QStringList{QStringLiteral("您的账号在另一地点登录"), QStringLiteral("若不是您本人操作")};
    setTitle(QStringLiteral("下线通知"));
    setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));

    auto *holder = new QWidget;
    // Page 0 is the notice and page 1 the waiting picture, by the order of the addWidget calls
    // below. slot_reLogin switches with the bare number 1, so the order has to stay.
    m_stack = new QStackedLayout(holder);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);

    auto *notice = new QFrame;
    notice->setFixedSize(350, 210);
    auto *first = new QLabel(m_textList.at(0), notice);
    first->setObjectName(QStringLiteral("marklabel"));
    first->setStyleSheet(QStringLiteral("QLabel#marklabel{font: 10pt; color: rgb(0, 0, 0);}"));
    first->move(m_textPos);
    auto *second = new QLabel(m_textList.at(1), notice);
    second->move(m_textPos.x(), m_textPos.y() + 32);
    auto *advice = new QLabel(QStringLiteral("建议您尽快修改密码"), notice);
    advice->setObjectName(QStringLiteral("textLabel"));
    advice->setStyleSheet(QStringLiteral("QLabel#textLabel{font: 10pt; color: rgb(0, 0, 0);}"));
    advice->move(55, 74);
    m_findProBtn = new QPushButton(QStringLiteral("修改密码"), notice);
    m_findProBtn->setObjectName(QStringLiteral("findProBtn"));
    m_findProBtn->setFlat(true);
    m_findProBtn->setCursor(Qt::PointingHandCursor);
    m_findProBtn->setStyleSheet(QStringLiteral("QPushButton{border:0px;color: rgb(60, 157, 246);}"));
    m_findProBtn->move(107, 74);
    m_findProBtn->hide();
    m_continueBtn = pictureButton(notice, QStringLiteral("continueBtn"), QStringLiteral("trySign.png"), QStringLiteral("trySign-hover.png"), m_buttonPos);
    m_trueBtn = pictureButton(notice, QStringLiteral("trueBtn"), QStringLiteral("confirm-load.png"), QStringLiteral("confirm-load-hover.png"),
                              QPoint(m_buttonPos.x() + 132, m_buttonPos.y()));
    m_stack->addWidget(notice);

    auto *waiting = new QFrame;
    waiting->setFixedSize(360, 210);
    waiting->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 239);"));
    auto *gif = new QLabel(waiting);
    gif->setObjectName(QStringLiteral("m_waitgifLabel"));
    gif->setGeometry(21, 50, 139, 98);
    // setMovie does not take ownership, so the movie is made a child of the window.
    auto *movie = new QMovie(QStringLiteral(":/images/Resources/loadwait.gif"), QByteArray(), this);
    gif->setMovie(movie);
    movie->start();
    auto *busy = new QLabel(QStringLiteral("正在登录，请稍后"), waiting);
    busy->setStyleSheet(QStringLiteral("font: 9pt;"));
    busy->move(141, 90);
    auto *hello = new QLabel(QStringLiteral("您好"), waiting);
    hello->setStyleSheet(QStringLiteral("font: 9pt;"));
    hello->move(141, 55);
    m_stack->addWidget(waiting);

    auto *content = new QVBoxLayout;
    content->setSpacing(0);
    content->addWidget(holder);
    setContentLayout(content);

    connect(m_popCloseBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_trueBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_continueBtn, &QPushButton::clicked, this, &KMXOfflineDlg::slot_reLogin);
    connect(m_findProBtn, &QPushButton::clicked, this, &KMXOfflineDlg::slot_findPassw);
    connect(this, &KMXOfflineDlg::sig_currentchanged, m_stack, &QStackedLayout::setCurrentIndex);
    if (g_pNoticeBoard)
        connect(this, &KMXOfflineDlg::sig_reLoginOk, g_pNoticeBoard, &NoticeBoard::sig_reLoginOk);
}

KMXOfflineDlg::~KMXOfflineDlg()
{
    // Closing deletes the notice; a login still running must not answer it.
    stopObserving();
}

int KMXOfflineDlg::page() const
{
    return m_stack->currentIndex();
}

void KMXOfflineDlg::stopObserving()
{
    if (!m_bObserving)
        return;
    m_bObserving = false;
    kshell::stopLogin(this);
}

void KMXOfflineDlg::runLoginWindow(const QString &message)
{
    // Made without a parent and deleted by its own close, so login must not be used after
    // runModal. The fields are filled from the copies taken when the notice was made, since a
    // refused login clears the ones in g_pUserInfo.
    auto *login = new KMXUserLoadWidget;
    login->setAttribute(Qt::WA_DeleteOnClose);
    m_loginWindow = login;
    login->m_userNameEdit->setUserText(m_strUserName);
    login->m_passwordEdit->setUserText(m_strPassword);
    login->setMessage(message, true);
    kshell::runModal(login);
}

void KMXOfflineDlg::slot_reLogin()
{
    if (!isNetOK()) {
        runLoginWindow(QStringLiteral("当前网络连接中断，请确定网络连接后重新尝试"));
        close();
        return;
    }
    setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 239);"));
    Q_EMIT sig_currentchanged(1);
    m_bObserving = true;
    if (!kshell::startLogin(this, g_pUserInfo->m_strUserName, g_pUserInfo->m_strPassword))
        onLoginStatus(2, 1);
}

// ok speaks for the login started by the notice alone. (1, 0) gives true; (2, 1), as from a failed
// start, opens the login window and gives false; (2, 0) gives false without a window.
void KMXOfflineDlg::onLoginStatus(int nStatus, int nError)
{
    stopObserving();
    bool ok = false;
    if (nError != 0)
        runLoginWindow(QStringLiteral("用户名或密码输入错误，请重试"));
    else
        ok = nStatus == 1;
    // Qt carries out a delete on close later, from the event loop, so the signal and m_nSource can
    // still be used after close.
    close();
    Q_EMIT sig_reLoginOk(ok, m_nSource);
}

void KMXOfflineDlg::slot_findPassw()
{
    // Made at the first use and kept as a child, so it and its open replies go when the notice is
    // destroyed.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(QUrl(g_strServerUrl + QStringLiteral("login!logintokenid.do?")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kTokenTimeoutMs);
    QUrlQuery body;
    body.addQueryItem(QStringLiteral("token"), g_pUserInfo->m_strAccessToken);
    QNetworkReply *reply = m_network->post(request, body.toString(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this, &KMXOfflineDlg::slot_getProjToken);
}

void KMXOfflineDlg::slot_getProjToken()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Asked for before the checks, so that each early return frees the reply too. It must not be
    // deleted directly inside its own signal.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // Each step that fails ends quietly: no browser opens unless the reply is a 200, a token is
    // read from it and a link comes out.
    if (!kshell::readPasswordToken(reply->readAll(), m_strToken))
        return;
    // The token goes only to the configured account service.
    const QUrl link = kshell::passwordChangeLink(m_strToken, g_strAccountServiceUrl);
    if (link.isEmpty())
        return;
    kshell::openInBrowser(link);
}

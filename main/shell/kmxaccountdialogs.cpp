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
    close();
    g_pUserInfo->m_nAccountType = 1;
    g_pUserInfo->m_bLoginSuccess = false;
    g_hashSteelExtractorWidget.clear();
    Q_EMIT sig_quit(false);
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

void KMXOfflineDlg::onLoginStatus(int nStatus, int nError)
{
    stopObserving();
    bool ok = false;
    if (nError != 0)
        runLoginWindow(QStringLiteral("用户名或密码输入错误，请重试"));
    else
        ok = nStatus == 1;
    close();
    Q_EMIT sig_reLoginOk(ok, m_nSource);
}

void KMXOfflineDlg::slot_findPassw()
{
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
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    if (!kshell::readPasswordToken(reply->readAll(), m_strToken))
        return;
    // The token goes only to the configured account service.
    const QUrl link = kshell::passwordChangeLink(m_strToken, g_strAccountServiceUrl);
    if (link.isEmpty())
        return;
    kshell::openInBrowser(link);
}

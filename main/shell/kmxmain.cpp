#include "kmxmain.h"
#include "kmxaccountdialogs.h"

#include "kmxcenterbasewidget.h"

#include "kmxstartup.h"
#include "kmxuserloadwidget.h"
#include "kshellservices.h"
#include "kshellwindows.h"
#include "pages/kyjcenterwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsgwindow.h"
#include "noticeboard.h"
#include "pages/kflowwindows.h"
#include "text/kgbkcodec.h"
#include "widgets/kmxbrokennetwidget.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr quint32 kSearchMessage = 3734;
constexpr quintptr kSearchParam = 8021;
constexpr quintptr kHandOverTag = 10;
// A hand-over names a few arguments; more keys than this are not read.
constexpr int kMaxHandOverItems = 64;

const QString kTitle = QStringLiteral("科尔万造价罗盘");

// How long the end of a session may take before a box says what it waits for.
constexpr int kSessionEndBoxDelayMs = 300;

QString linkStyle(const QString &name)
{
    return QStringLiteral("QPushButton#%1{border:0px solid lightgray; color: rgb(60, 157, 246);font: 9pt;font-family:微软雅黑;}"
                          "QPushButton#%1:hover{color: rgb(60, 157, 246);font: 9pt ;font-family:微软雅黑;text-decoration: underline;}")
        .arg(name);
}

bool isProducingKind(const QString &kind)
{
    return kind == QLatin1String("KCE") || kind == QLatin1String("KRB") || kind == QLatin1String("KVQ");
}

} // namespace

namespace kshell {

void openHandedFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    const QString suffix = info.suffix().toUpper();
    static const char *const pricing[] = {"KHN", "KCE", "KFJ", "KHW", "KQM", "KZT", "KDN"};
    for (const char *kind : pricing) {
        if (suffix.contains(QLatin1String(kind))) {
            openKCE5File(path);
            break;
        }
    }
    if (suffix.contains(QLatin1String("KVQ")))
        openKVQFile(path);
    if (suffix.contains(QLatin1String("KRB")))
        openKRBFile(path);
}

QString handOverLogText(const QByteArray &bytes)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return kgbk::decode(bytes);
    QJsonObject object = document.object();
    const QString kind = object.value(QStringLiteral("1")).toString();
    if (kind != QLatin1String("KRB") && kind != QLatin1String("KVQ"))
        return kgbk::decode(bytes);
    // Account name and password of the quantity program's user.
    for (const char *key : {"4", "5"}) {
        if (object.contains(QLatin1String(key)))
            object.insert(QLatin1String(key), QStringLiteral("***"));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace kshell

QString KMXMain::mainWindowTitle() { return kTitle; }

KMXMain::KMXMain(QWidget *parent) : KMXNMain(parent, false)
{
    // Reachable by the second start and the launcher for exactly as long as this window lives.
    m_msgWindow = std::make_unique<KWinMsgWindow>(handOverWindowTitle());
    if (!m_msgWindow->isRegistered())
        writeLog(QStringLiteral("KMXMain: the hand-over window is not reachable: ") + m_msgWindow->errorString());
    QCoreApplication::instance()->installNativeEventFilter(this);
    slot_updataDlg();
}

KMXMain::~KMXMain()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void KMXMain::slot_updataDlg()
{
    m_centre = kshell::createCentreWidget();
    setWindowTitle(kTitle);
    g_strReceiveMsgWindowName = kTitle;

    // The home pages with their bottom links; a comparison's page takes their place whole.
    auto *home = new QWidget;
    auto *layout = new QVBoxLayout(home);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_centre)
        layout->addWidget(m_centre);
    else
        layout->addStretch();
    auto *bottom = new QFrame(home);
    bottom->setFixedSize(1002, 30);
    bottom->setStyleSheet(QStringLiteral("background-color: rgb(247, 250, 253);"));
    m_touchmeBtn = new QPushButton(QStringLiteral("联系我们"), bottom);
    m_touchmeBtn->setObjectName(QStringLiteral("m_touchmeBtn"));
    m_touchmeBtn->move(907, 8);
    m_touchmeBtn->setCursor(Qt::PointingHandCursor);
    m_touchmeBtn->setStyleSheet(linkStyle(QStringLiteral("m_touchmeBtn")));
    m_viewBtn = new QPushButton(QStringLiteral("意见反馈"), bottom);
    m_viewBtn->setObjectName(QStringLiteral("m_viewBtn"));
    m_viewBtn->move(848, 8);
    m_viewBtn->setCursor(Qt::PointingHandCursor);
    m_viewBtn->setStyleSheet(linkStyle(QStringLiteral("m_viewBtn")));
    layout->addWidget(bottom);
    installCenterBase(home);

    if (g_pNoticeBoard) {
        connect(g_pNoticeBoard, QOverload<>::of(&NoticeBoard::sig_updateWebView), this, &KMXMain::slot_updateWebView);
        connect(this, &KMXMain::sig_quitApp, g_pNoticeBoard, &NoticeBoard::sig_quitApp);
        connect(g_pNoticeBoard, &NoticeBoard::sig_girManShow, this, &KMXMain::slot_show);
    }
    connect(m_touchmeBtn, &QPushButton::clicked, this, &KMXMain::slot_touchmeClicked);
    connect(m_viewBtn, &QPushButton::clicked, this, &KMXMain::slot_viewBtnClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &KMXMain::slot_closeWidget);

    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    setFixedSize(1002, 704);
    buildTray();

    if (g_pNoticeBoard) {
        connect(g_pNoticeBoard, &NoticeBoard::sig_networkOK, this, &KMXMain::slot_loginSuccess);
        connect(g_pNoticeBoard, &NoticeBoard::sig_loginSuccess, this, &KMXMain::slot_closeMainWindow, Qt::UniqueConnection);
        connect(g_pNoticeBoard, &NoticeBoard::sig_loginPlaceOther, this, &KMXMain::slot_loginPlaceOther);
        connect(g_pNoticeBoard, &NoticeBoard::sig_loginExpired, this, &KMXMain::slot_loginExpired);
        connect(this, &KMXMain::sig_closeChildCancelDlg, g_pNoticeBoard, &NoticeBoard::sig_closeChildCancelDlg);
        connect(g_pNoticeBoard, &NoticeBoard::sig_closeMainWindows, this, &KMXMain::slot_closeWin);
    }
}

void KMXMain::buildTray()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    m_trayIcon->setToolTip(kTitle);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon->setVisible(true);
        m_trayIcon->showMessage(kTitle, QStringLiteral("罗盘已启动，快来尝试吧！"), QSystemTrayIcon::Information, 10000);
    }
    m_trayMenu = new QMenu(this);
    m_openAction = new QAction(QIcon(QStringLiteral(":/images/Resources/zblogo.png")), QStringLiteral("打开造价罗盘"), this);
    m_quitAction = new QAction(QIcon(QStringLiteral(":/images/Resources/System_11.png")), QStringLiteral("退出"), this);
    m_setAction = new QAction(QIcon(QStringLiteral(":/images/Resources/small43.png")), QStringLiteral("设置"), this);
    if (g_pFromOtherAppArg->m_strAppType != QLatin1String("KCE"))
        m_trayMenu->addAction(m_openAction);
    m_trayMenu->addAction(m_setAction);
    m_trayMenu->addAction(m_quitAction);
    m_trayIcon->setContextMenu(m_trayMenu);
    m_trayMenu->setStyleSheet(
        QStringLiteral("QMenu{border:1px solid rgb(144,154,163);background-color: rgb(255, 255, 255);}"
                       "QMenu::icon{position:absolute;top:1px;right:8px;bottom:1px;left:6px;}"
                       "QMenu::item{padding: 5px 40px 5px 35px;border-color:transparent;}"
                       "QMenu::item:selected{background-color:rgb(%1,%2,%3);}"
                       "QMenu::separator{height: 1px;background: lightgray;}")
            .arg(136).arg(139).arg(157));
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &KMXMain::slot_TrayIcon_Activated);
    connect(m_openAction, &QAction::triggered, this, &QWidget::showNormal);
    connect(m_quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
    connect(m_setAction, &QAction::triggered, this, &KMXMain::slot_Setting_Activated);
}

bool KMXMain::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != kwin::kNativeEventType || !message)
        return false;
    const auto *msg = static_cast<const kwin::MSG *>(message);
    if (msg->message == kwin::WM_COPYDATA) {
        const auto *record = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg->lParam);
        if (!record)
            return false;
        const QByteArray bytes = record->lpData && record->cbData
                                     ? QByteArray(static_cast<const char *>(record->lpData), int(record->cbData))
                                     : QByteArray();
        return handleWindowMessage(msg->message, msg->wParam, record->dwData, bytes);
    }
    return handleWindowMessage(msg->message, msg->wParam, 0, QByteArray());
}

bool KMXMain::handleWindowMessage(quint32 message, quintptr wParam, quintptr tag, const QByteArray &bytes)
{
    if (message == kwin::WM_COPYDATA) {
        if (tag != kHandOverTag)
            return false;
        handOver(bytes);
        return true;
    }
    if (message == kSearchMessage && wParam == kSearchParam) {
        sendSearchData();
        return true;
    }
    return false;
}

void KMXMain::handOver(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    writeLog(kshell::handOverLogText(bytes));
    if (!document.isObject())
        return;
    const QJsonObject object = document.object();
    const QJsonValue argcValue = object.value(QStringLiteral("argc"));
    const double argcNumber = argcValue.isDouble() ? argcValue.toDouble() : 0.0;
    if (!(argcNumber > 1.0))
        return;
    const int argc = argcNumber > kMaxHandOverItems + 1 ? kMaxHandOverItems + 1 : int(argcNumber);
    const QJsonValue first = object.value(QStringLiteral("1"));
    if (!first.isString())
        return;
    const QString kind = first.toString();
    if (!isProducingKind(kind)) {
        kshell::openHandedFile(kind);
        return;
    }
    // A producing program's start handed over: its items as the launcher's text holds them.
    QStringList items;
    for (int i = 1; i < argc; ++i)
        items << object.value(QString::number(i)).toString();
    KFromOtherAppArgument *record = g_pFromOtherAppArg;
    record->m_strAppType = kind;
    if (kind == QLatin1String("KCE")) {
        if (items.size() > 1)
            record->m_strFilePath = items.at(1);
        if (items.size() > 2)
            record->m_strExtra1 = items.at(2);
        if (items.size() > 3)
            record->m_strExtra2 = items.at(3);
        if (items.size() > 4)
            kshell::parseFactsText(items.at(4), record);
        if (items.size() > 1 && !record->m_strFilePath.isEmpty())
            kshell::checkAndOpenKCE5File(record->m_strFilePath);
        return;
    }
    if (items.size() > 1)
        record->m_strStartTag = items.at(1);
    if (items.size() > 2)
        record->m_strFilePath = items.at(2);
    if (items.size() > 3)
        record->m_strUserName = items.at(3);
    if (items.size() > 4)
        record->m_strPassword = items.at(4);
    if (items.size() > 2 && !record->m_strFilePath.isEmpty())
        kshell::checkAndOpenFile(record->m_strFilePath, kind == QLatin1String("KVQ") ? 1 : 2);
}

void KMXMain::showEvent(QShowEvent *event)
{
    if (m_bFirstShowPending) {
        m_bFirstShowPending = false;
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1)
            kshell::openHandedFile(arguments.at(1));
    }
    KMXNMain::showEvent(event);
}

int KMXMain::homeNavigationState() const
{
    const auto *centre = qobject_cast<const KYJCenterWidget *>(m_centre);
    return centre ? centre->currentPage() : 0;
}

void KMXMain::slot_TrayIcon_Activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    if (g_pFromOtherAppArg->m_strAppType.compare(QLatin1String("kvq"), Qt::CaseInsensitive) == 0)
        kshell::raiseFlowWindow(QStringLiteral("kvq"));
    else
        showNormal();
}

void KMXMain::slot_Setting_Activated()
{
    kshell::runSettingsWindow();
}

void KMXMain::slot_viewBtnClicked()
{
    doUserBehavior(QStringLiteral("feedback"), QString());
    kshell::runFeedbackDialog();
}

void KMXMain::slot_touchmeClicked()
{
    doUserBehavior(QStringLiteral("connecttous"), QString());
    kshell::runContactDialog();
}

void KMXMain::slot_loginPlaceOther(int nLocalSource)
{
    doUserBehavior(QStringLiteral("ByOtherOffLine"), QString());
    kshell::runOfflineDialog(nLocalSource);
}

void KMXMain::slot_loginExpired()
{
    // Outside a session (the login's own requests, or a late reply of a session that has ended)
    // there is no login to end.
    if (!isLoginSuccess()) {
        kglobal::clearRefusedCredential();
        return;
    }
    if (m_reLogin)
        return;
    writeLog(QStringLiteral("登录已过期：服务拒绝了本次登录的凭证"));
    const QPointer<QWidget> owner = expiryBoxOwner();
    kshell::showMessage(owner, QStringLiteral("登录已过期"), {QStringLiteral("您的登录已过期"), QStringLiteral("请重新登录后继续")});
    // The box may have run while the session ended some other way.
    if (!isLoginSuccess()) {
        kglobal::clearRefusedCredential();
        return;
    }
    // Until the answer, the refused credential stays reported: no second box, and the windows
    // hold back the failures it caused.
    auto *dialog = new KMXReLoginDlg;
    m_reLogin = dialog;
    connect(dialog, &KMXReLoginDlg::sig_finished, this, &KMXMain::slot_reLoginFinished);
    if (QWidget *over = owner.data()) {
        const QPoint at = over->mapToGlobal(QPoint(0, 0));
        dialog->move(at.x() + over->width() / 2 - dialog->width() / 2, at.y() + over->height() / 2 - dialog->height() / 2);
    }
    kshell::runModal(dialog);
}

void KMXMain::slot_reLoginFinished(int outcome)
{
    m_reLogin = nullptr;
    kglobal::clearRefusedCredential();
    if (outcome != KMXReLoginDlg::LoggedOut || !isLoginSuccess()) {
        // Logged in again, or not now: what the windows hold stays; they go on or say what the
        // refusal stopped.
        if (g_pNoticeBoard)
            Q_EMIT g_pNoticeBoard->sig_loginAgain(outcome == KMXReLoginDlg::LoggedIn);
        return;
    }
    // 退出登录: the session ends at once, without the questions of 退出登录 from the account
    // pop-up (a window's 保存 would need the login that has expired). Every window and job of the
    // session ends, then the login comes, saying why.
    m_strLoginMessage = QStringLiteral("登录已过期，请重新登录");
    if (QWidget *popup = accountPopup())
        QMetaObject::invokeMethod(popup, "slot_closeWin");
    else
        logOutNow();
}

QWidget *KMXMain::expiryBoxOwner()
{
    // The window the user was in: a job's window over the main window, else the main window.
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible() && !active->isModal())
        return active;
    for (QWidget *w : kshell::sessionJobWindows())
        if (w->isVisible())
            return w;
    return isVisible() ? this : nullptr;
}

void KMXMain::logOutNow()
{
    g_pUserInfo->m_nAccountType = 1;
    g_pUserInfo->m_bLoginSuccess = false;
    g_hashSteelExtractorWidget.clear();
    slot_closeMainWindow(false);
}

void KMXMain::slot_loginSuccess(bool ok)
{
    if (ok) {
        update();
        return;
    }
    if (isNetOK())
        return;
    kshell::showNetworkDownNotice(this, QPoint(50, 92));
}

void KMXMain::slot_closeMainWindow(bool isok)
{
    if (isok)
        return;
    QWidget *login = kshell::createLoginWindow();
    if (!login)
        return; // without a login window the main window stays
    if (auto *form = qobject_cast<KMXUserLoadWidget *>(login); form && !m_strLoginMessage.isEmpty())
        form->setMessage(m_strLoginMessage, true);
    m_strLoginMessage.clear();
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    const QRect desktop = QApplication::desktop()->geometry();
    login->move((desktop.width() - login->width()) / 2, (desktop.height() - login->height()) / 2);
    // Closing this login window without logging in again leaves no window to come back to: the
    // program ends as it does when the main window is closed.
    if (auto *dialog = qobject_cast<QDialog *>(login)) {
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            dialog->deleteLater();
            if (!isLoginSuccess())
                slot_closeWin();
        });
    }
    if (g_pNoticeBoard)
        disconnect(g_pNoticeBoard, &NoticeBoard::sig_loginSuccess, this, &KMXMain::slot_closeMainWindow);
    // Nothing of the session stays behind the login: the next account starts from the home pages,
    // and it logs in only once every job of this session has ended.
    QPointer<QWidget> next(login);
    endSession(login, [next] {
        if (next)
            next->show();
    });
}

void KMXMain::endSession(QWidget *login, std::function<void()> then)
{
    // From here no job of the session sends anything more, whatever step it is at.
    kglobal::endSession();
    if (KMXCenterBaseWidget *centre = centerBaseWidget()) {
        for (const QString &id : centre->compareTabIds()) {
            // As the comparison's own end: its jobs, then its page and tab.
            if (g_pNoticeBoard)
                Q_EMIT g_pNoticeBoard->sig_quitCompareThread(id);
            slot_endCompareWidget(id);
        }
        centre->showHome();
    }
    // The windows of the session's jobs go with it; a late report of a job finds none.
    for (QWidget *w : kshell::sessionJobWindows()) {
        w->close();
        w->deleteLater();
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == this || w == login || !w->isVisible())
            continue;
        w->close();
    }
    g_hashSteelExtractorWidget.clear();
    hide();
    // A job in the middle of a step ends once the step is done: when that takes a moment, a box
    // says what the program waits for.
    m_nSessionEnd += 1;
    const int end = m_nSessionEnd;
    QTimer::singleShot(kSessionEndBoxDelayMs, this, [this, end] {
        if (end == m_nSessionEnd && m_bEndingSession)
            showSessionEndBox();
    });
    m_bEndingSession = true;
    kshell::endSessionJobs(
        [this](int left, int) {
            m_nJobsEnding = left;
            if (m_sessionEndBox)
                m_sessionEndBox->setTextList(sessionEndLines());
        },
        [this, then] {
            m_bEndingSession = false;
            // The next window first: the box is never the last one shown.
            if (then)
                then();
            if (m_sessionEndBox)
                m_sessionEndBox->close();
        });
}

QWidget *KMXMain::sessionEndBox() const { return m_sessionEndBox.data(); }

QStringList KMXMain::sessionEndLines() const
{
    return {QStringLiteral("正在结束本次登录的任务，请稍候"),
            QStringLiteral("还有 %1 项任务正在结束").arg(m_nJobsEnding)};
}

void KMXMain::showSessionEndBox()
{
    if (m_sessionEndBox)
        return;
    auto *box = new KMXBrokenNetWidget;
    box->setObjectName(QStringLiteral("sessionEndBox"));
    box->setTitle(QStringLiteral("退出登录"));
    box->setTextPos(30, 20);
    box->setTextList(sessionEndLines());
    // Nothing to choose: the box goes by itself once the jobs have ended.
    box->m_firstBtn->hide();
    box->m_popCloseBtn->hide();
    const QRect desktop = QApplication::desktop()->geometry();
    box->move((desktop.width() - box->width()) / 2, (desktop.height() - box->height()) / 2);
    m_sessionEndBox = box;
    box->show();
}

void KMXMain::slot_show()
{
    if (isHidden()) {
        setVisible(true);
        if (g_pNoticeBoard)
            connect(g_pNoticeBoard, &NoticeBoard::sig_loginSuccess, this, &KMXMain::slot_closeMainWindow, Qt::UniqueConnection);
    }
    if (m_centre)
        QMetaObject::invokeMethod(m_centre, "slot_updateWeb");
}

void KMXMain::slot_updateWebView()
{
    if (!m_centre)
        return;
    QCoreApplication::processEvents();
    m_centre->update();
}

void KMXMain::slot_closeWidget()
{
    if (g_pSetting->m_bMinToTray) {
        // Without a tray the window could not come back from hiding.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            hide();
        else
            showMinimized();
        return;
    }
    const int n = g_mapThread.size();
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("KMXMain-close()-g_mapThread size"), QString::number(n)});
    if (n < 1) {
        slot_closeWin();
        return;
    }
    QList<QString> ids = g_mapThread.keys();
    for (const QString &ending : g_lstDelThreadID.snapshot()) {
        if (ids.contains(ending))
            ids.removeOne(ending);
    }
    // A comparison of the centre has no flow window to ask: its jobs end with the program.
    for (const QString &id : QList<QString>(ids)) {
        if (!g_mapCompareThread.contains(id))
            continue;
        ids.removeOne(id);
        if (g_pNoticeBoard)
            Q_EMIT g_pNoticeBoard->sig_quitCompareThread(id);
    }
    const auto quantity = g_hashSteelExtractorWidget.snapshot();
    for (auto it = quantity.cbegin(); it != quantity.cend(); ++it) {
        if (it.value() == QLatin1String("false"))
            ids.append(it.key());
    }
    if (ids.isEmpty()) {
        g_hashSteelExtractorWidget.clear();
        Q_EMIT sig_quitApp();
        close();
        return;
    }
    const QString first = ids.takeFirst();
    Q_EMIT sig_closeChildCancelDlg(first, ids);
}

void KMXMain::slot_closeWin()
{
    g_hashSteelExtractorWidget.clear();
    Q_EMIT sig_quitApp();
    close();
}

void KMXMain::slot_closeProgram() {}

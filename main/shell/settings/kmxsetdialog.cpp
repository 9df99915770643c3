/*
 * Builds the drop-down menu of settings, web pages and dialogs and carries out the chosen item.
 * The constructor fills a QMenu through addItem, which ties each action to one slot, and then
 * fixes the menu's size. A slot records a usage event, closes the drop-down and then opens its
 * target, either a window run by kshell or a page in the browser. Site pages go through
 * openSitePath, while userCentreLink builds its link from the login state. Without a login the
 * settings item emits a signal for the login dialog instead.
 */
#include "kmxsetdialog.h"

#include "kmxsettingwidget.h"
#include "kshellweb.h"
#include "ksettingsresources.h"
#include "kshellwindows.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QShowEvent>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The item paddings of 45 and 60 pixels take 105 pixels of width beside the text, so a change here
// also changes the size the constructor computes.
const char *const kMenuStyle =
    "QMenu{border:1px solid rgb(144,154,163);background-color: rgb(255, 255, 255);}"
    "QMenu::icon{position:absolute;top:1px;right:15px;bottom:1px;left:15px;}"
    "QMenu::item{padding: 7px 60px 7px 45px;border-color:transparent;color:rgb(89,89,89);}"
    "QMenu::item:selected{background-color:rgb(216,239,255);}"
    "QMenu::separator{height: 1px;background: lightgray;}";

void openSitePath(const QString &path)
{
    kshell::openInBrowser(QUrl(getPopNewLink(path)));
}

// Removes all slashes at the end, so that appending /login or /info gives exactly one between the
// parts.
QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

namespace kshell {

QUrl userCentreLink(bool loggedIn, const QString &token)
{
    const QString account = withoutTrailingSlash(g_strAccountServiceUrl);
    QUrl link;
    // A login without a token is treated like no login and leads to the plain login page.
    if (loggedIn && !token.isEmpty()) {
        link = QUrl(account + QStringLiteral("/tokenLogin"));
        QUrlQuery query;
        // QUrlQuery takes its values as already encoded text, so reserved characters must be
        // encoded first: the token a+b&c goes in as a%2Bb%26c. Unencoded, the & would split it
        // into two items.
        query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
        query.addQueryItem(QStringLiteral("target_url"), QString::fromLatin1(QUrl::toPercentEncoding(account + QStringLiteral("/info"))));
        link.setQuery(query);
    } else {
        link = QUrl(account + QStringLiteral("/login"));
    }
    // The token goes only to the configured account service.
    return isOnHostOf(link, g_strAccountServiceUrl) ? link : QUrl();
}

} // namespace kshell

KMXSetDialog::KMXSetDialog(QWidget *parent) : KYJBaseWindow(parent)
{
    kshell::initSettingsResources();
    // A drop-down inside its creator's window, not a window of its own.
    if (parent)
        setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    hideTitleBar();

    m_menu = new QMenu;
    // Shown in place, not as a pop-up of its own.
    m_menu->setWindowFlags(Qt::Widget);
    m_menu->setObjectName(QStringLiteral("m_setMenu"));
    m_menu->setStyleSheet(QLatin1String(kMenuStyle));
    // 9 points of the program's font; in pixels, so the nine items fit the fixed height wherever
    // the font falls back to another one.
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    m_menu->setFont(font);
    addItem(QStringLiteral("设置"), QStringLiteral("small43.png"), SLOT(slot_opensetwidget()));
    m_menu->addSeparator();
    addItem(QStringLiteral("指标信息网 (&S)"), QStringLiteral("zblogo.png"), SLOT(slot_openZBWeb()));
    addItem(QStringLiteral("用户中心"), QStringLiteral("user13.png"), SLOT(slot_openuserCenterWeb()));
    addItem(QStringLiteral("权限管理 (&Q)"), QStringLiteral("key3.png"), SLOT(slot_openmanWeb()));
    m_menu->addSeparator();
    addItem(QStringLiteral("帮助中心"), QStringLiteral("-.png"), SLOT(slot_openhelpWeb()));
    addItem(QStringLiteral("我要反馈"), QStringLiteral("pencil6.png"), SLOT(slot_openSubWidget()));
    addItem(QStringLiteral("关于科尔万造价罗盘"), QStringLiteral("kmxlogo16.png"), SLOT(slot_openAboutmeWeb()));
    addItem(QStringLiteral("用户使用协议"), QStringLiteral("useprotocol.png"), SLOT(slot_openProWeb()));
    addItem(QStringLiteral("用户体验改善计划"), QStringLiteral("userimprovement.png"), SLOT(slot_improveWeb()));
    // As wide as the style lays out the longest item (its paddings included) and tall enough for
    // the last one: a smaller menu cuts them.
    const QSize needed = m_menu->sizeHint();
    // Asked for after the items, font and style are set, since all of them count. A hint of 200 by
    // 270 gives 200 by 286.
    m_menu->setFixedSize(qMax(179, needed.width()), qMax(286, needed.height()));
    m_menu->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_menu);
    setCentralLayout(layout);

    // The board is looked up once, here: a dialog made before the board exists stays unconnected.
    if (g_pNoticeBoard)
        connect(this, &KMXSetDialog::sig_openLoadDlg, g_pNoticeBoard, &NoticeBoard::sig_openLoadDlg);
}

KMXSetDialog::~KMXSetDialog()
{
    // Sent on destruction and not on closing, as close() by itself only hides a widget.
    Q_EMIT sig_closeDlg();
}

// The slot is a SLOT() string, so a wrong name still compiles and only gives a warning when the
// connection is made. m_actions leaves out the separators: index 1 is the item after the first
// separator.
QAction *KMXSetDialog::addItem(const QString &text, const QString &icon, const char *slot)
{
    QAction *action = m_menu->addAction(QIcon(QStringLiteral(":/images/Resources/") + icon), text);
    connect(action, SIGNAL(triggered()), this, slot);
    m_actions << action;
    return action;
}

void KMXSetDialog::showEvent(QShowEvent *event)
{
    // A menu hides itself once an item is triggered, also when shown in place.
    m_menu->show();
    KYJBaseWindow::showEvent(event);
}

void KMXSetDialog::slot_opensetwidget()
{
    // Recorded before the login check, so the event counts the clicks, not the openings of the
    // settings window.
    doUserBehavior(QStringLiteral("Setting"), QString());
    if (!isLoginSuccess()) {
        close();
        Q_EMIT sig_openLoadDlg();
        return;
    }
    close();
    kshell::runSettingsWindow();
}

void KMXSetDialog::slot_openZBWeb()
{
    doUserBehavior(QStringLiteral("openzbweb"), QString());
    close();
    openSitePath(QStringLiteral("/"));
}

void KMXSetDialog::slot_openuserCenterWeb()
{
    doUserBehavior(QStringLiteral("mykorvanyun"), QString());
    close();
    // The login state and the token are read at the click, so a login or logout since the menu was
    // made is taken into account.
    const QUrl link = kshell::userCentreLink(isLoginSuccess(), getLoginToken());
    if (link.isEmpty()) {
        writeLog(QStringLiteral("user centre: the account service address is not an http(s) address"));
        return;
    }
    kshell::openInBrowser(link);
}

void KMXSetDialog::slot_openmanWeb()
{
    // The event usercenter belongs to this page; slot_openuserCenterWeb reports under another
    // name.
    doUserBehavior(QStringLiteral("usercenter"), QString());
    close();
    openSitePath(QStringLiteral("/member/index.html"));
}

void KMXSetDialog::slot_openhelpWeb()
{
    doUserBehavior(QStringLiteral("helpcenter"), QString());
    close();
    openSitePath(QStringLiteral("/helpcenter.html"));
}

void KMXSetDialog::slot_openSubWidget()
{
    doUserBehavior(QStringLiteral("MyIdea"), QString());
    close();
    kshell::runFeedbackDialog();
}

void KMXSetDialog::slot_openAboutmeWeb()
{
    doUserBehavior(QStringLiteral("aboutkmx"), QString());
    close();
    kshell::runAboutDialog();
}

void KMXSetDialog::slot_openProWeb()
{
    doUserBehavior(QStringLiteral("useragreement"), QString());
    close();
    openSitePath(QStringLiteral("/html/zhushou/UserAgreement.htm"));
}

void KMXSetDialog::slot_improveWeb()
{
    doUserBehavior(QStringLiteral("UserExperience"), QString());
    close();
    openSitePath(QStringLiteral("/html/zhushou/UserExperience.htm"));
}

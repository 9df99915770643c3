#include "kyjcenterwidget.h"

#include "kmxcalculationmainwidget.h"
#include "kshellwindows.h"
#include "web/kpagecommand.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "web/webview.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QNetworkRequest>
#include <QStackedLayout>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

QString base64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

} // namespace

KYJCenterWidget::KYJCenterWidget(QWidget *parent) : QWidget(parent)
{
    // No events are processed while the widget is built: the main window that makes it is only
    // half made, and a reply handled now would reach it (a login's icon reply opened a modal
    // notice over it).
    setWindowTitle(QStringLiteral("科尔万造价罗盘"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_stack = new QStackedLayout;
    outer->addLayout(m_stack);

    m_calculationPage = new KMXCalculationMainwidget;

    m_myPage = new QFrame;
    m_myPage->setObjectName(QStringLiteral("my"));
    m_myPage->setFixedSize(990, 564);
    m_navigationFrame = new WebFrame(QString());
    m_navigationFrame->view()->setContextMenuPolicy(Qt::NoContextMenu);
    m_navigationFrame->showScrollBars(false);
    m_navigationFrame->setFixedSize(990, 110);
    m_personalFrame = new WebFrame(QString());
    m_personalFrame->setFixedSize(990, 431);
    m_personalFrame->move(10, 115);
    // Without the service the strip keeps its two buttons: 刷新 asks both frames again.
    const QString refreshTab = QStringLiteral("ReFreshTab1|@|");
    m_navigationFrame->page()->setFailureButtons({{QStringLiteral("我的指标库"), QStringLiteral("golist|@|")}, {QStringLiteral("刷新"), refreshTab}});
    m_personalFrame->page()->setFailureButtons({{QStringLiteral("刷新"), refreshTab}});
    // The page below says what happened; the strip keeps only its buttons.
    m_navigationFrame->page()->setFailureTextShown(false);
    for (WebFrame *frame : {m_navigationFrame, m_personalFrame})
        connect(frame->page(), &WebPage::loadFailed, this, &KYJCenterWidget::pageFailed);
    auto *myLayout = new QVBoxLayout(m_myPage);
    myLayout->setSpacing(0);
    myLayout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QFrame;
    top->setObjectName(QStringLiteral("topframe"));
    top->setStyleSheet(QStringLiteral("QFrame#topframe{background-color: rgb(245, 245, 245);}"));
    auto *topLayout = new QHBoxLayout(top);
    auto *white = new QFrame;
    white->setFixedSize(946, 107);
    white->setStyleSheet(QStringLiteral("border: 0px solid ;border-color: rgb(222, 222, 222);background-color: rgb(255, 255, 255);"));
    auto *whiteLayout = new QHBoxLayout(white);
    whiteLayout->setContentsMargins(0, 0, 0, 0);
    whiteLayout->setSpacing(0);
    whiteLayout->addWidget(m_navigationFrame);
    topLayout->addStretch();
    topLayout->addWidget(white);
    topLayout->addStretch();
    myLayout->addWidget(top);
    myLayout->addWidget(m_personalFrame);

    m_helpFrame = new WebFrame(g_strServerUrl + QStringLiteral("html/applyskill/aide.html"));
    m_helpFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    m_stack->addWidget(m_calculationPage);
    m_stack->addWidget(m_myPage);
    m_stack->addWidget(m_helpFrame);

    connect(this, &KYJCenterWidget::currentwidgetchanged, m_stack, &QStackedLayout::setCurrentIndex);
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(board, &NoticeBoard::sig_openValmainwidget, m_stack, &QStackedLayout::setCurrentIndex);
        connect(board, &NoticeBoard::sig_loginSuccess, this, &KYJCenterWidget::slot_loginSuccess);
        connect(board, &NoticeBoard::sig_webChanged, this, &KYJCenterWidget::slot_webChanged);
        connect(board, &NoticeBoard::sig_updateWeb, this, &KYJCenterWidget::slot_updateWeb);
        connect(this, &KYJCenterWidget::sig_changedTitle, board, &NoticeBoard::sig_changedTitle);
        connect(board, &NoticeBoard::sig_quitLogin, this, &KYJCenterWidget::slot_quitLogin);
        connect(board, &NoticeBoard::sig_firstWebChanged, this, &KYJCenterWidget::slot_firstWebChanged);
    }
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

KYJCenterWidget::~KYJCenterWidget() = default;

int KYJCenterWidget::currentPage() const { return m_stack->currentIndex(); }

QString KYJCenterWidget::navigationAddress(bool loggedIn)
{
    return g_strServerUrl + QStringLiteral("/personal/navigation!nav.do?tenantid=") + (loggedIn ? g_pUserInfo->m_strTenantId : QString());
}

QNetworkRequest KYJCenterWidget::personalRequest()
{
    // No password in any address; the access token travels as a bearer header, and the other
    // values as Base64, percent-encoded so that "+", "/" and "=" arrive as sent.
    QUrlQuery query;
    const KUserInfo *user = g_pUserInfo;
    const QPair<const char *, QString> items[] = {{"username", user->m_strUserName},
                                                  {"globalid", user->m_strGlobalId},
                                                  {"currentLocation", user->m_strLoginLocation}};
    for (const auto &item : items)
        query.addQueryItem(QLatin1String(item.first), QString::fromLatin1(QUrl::toPercentEncoding(base64(item.second))));
    QUrl url(g_strServerUrl + QStringLiteral("personal/personal!querypages.do"));
    url.setQuery(query);
    QNetworkRequest request(url);
    if (!user->m_strAccessToken.isEmpty() && kshellweb::isConfiguredHost(url))
        request.setRawHeader("Authorization", "Bearer " + user->m_strAccessToken.toUtf8());
    return request;
}

void KYJCenterWidget::loadPersonal(const QString &address, bool withToken)
{
    if (withToken) {
        QNetworkRequest request = personalRequest();
        request.setUrl(QUrl(address));
        if (!kshellweb::isConfiguredHost(request.url()))
            request.setRawHeader("Authorization", QByteArray());
        m_personalFrame->loadRequest(request);
        return;
    }
    m_personalFrame->loadUrl(address);
}

void KYJCenterWidget::refresh(bool loggedIn)
{
    m_bFailureTold = false;
    m_strNavigationUrl = navigationAddress(loggedIn);
    m_navigationFrame->loadUrl(m_strNavigationUrl);
    if (loggedIn) {
        const QNetworkRequest request = personalRequest();
        m_personalFrame->loadRequest(request);
        m_strPersonalUrl = request.url().toString(QUrl::FullyEncoded);
    } else {
        m_strPersonalUrl = g_strServerUrl + QStringLiteral("/personal/personal!querypage1.do");
        m_personalFrame->loadUrl(m_strPersonalUrl);
    }
    m_bPersonalLoggedIn = loggedIn;
}

void KYJCenterWidget::refreshView(const QString &)
{
    QApplication::processEvents();
    update();
}

void KYJCenterWidget::slot_changed() { Q_EMIT currentwidgetchanged(0); }
void KYJCenterWidget::slot_change() { Q_EMIT currentwidgetchanged(1); }

void KYJCenterWidget::urlChanged(QUrl url) { kshell::openInBrowser(url); }

void KYJCenterWidget::slot_urlChanged(QUrl url)
{
    if (url.toString().contains(QLatin1String("exprotExcel.do?")))
        kshell::openInBrowser(url);
}

void KYJCenterWidget::updatewidget()
{
    QApplication::processEvents();
    update();
}

void KYJCenterWidget::slot_loginSuccess(bool ok) { refresh(ok); }
void KYJCenterWidget::slot_updateWeb() { refresh(true); }
void KYJCenterWidget::slot_quitLogin() { refresh(false); }

void KYJCenterWidget::pageFailed()
{
    if (m_bFailureTold || m_stack->currentWidget() != m_myPage || !isVisible())
        return;
    m_bFailureTold = true;
    // After the engine's call that reported it: a modal box must not run inside the load.
    QTimer::singleShot(0, this, [this] {
        kshell::showMessage(window(), QStringLiteral("断网通知"),
                            {QStringLiteral("无法连接科尔万指标服务"), QStringLiteral("请检查网络连接，恢复后点击“刷新”重试")});
    });
}

void KYJCenterWidget::slot_webChanged(int index, const QString &url)
{
    const int current = m_stack->currentIndex();
    const bool ok = url == QLatin1String("ok");
    if (current == index) {
        if (ok && m_strPersonalUrl.isEmpty()) {
            refresh(true);
            return;
        }
        if (ok)
            loadPersonal(m_strPersonalUrl, m_bPersonalLoggedIn);
        else
            loadPersonal(url, false);
        return;
    }
    if (current != 0)
        return;
    if (ok)
        m_personalFrame->loadRequest(personalRequest());
    else
        loadPersonal(url, false);
    Q_EMIT sig_changedTitle(1);
}

void KYJCenterWidget::slot_firstWebChanged()
{
    m_bFailureTold = false;
    // By its address: after a failure the frame shows the program's page, which a reload would
    // only show again.
    if (m_strNavigationUrl.isEmpty())
        m_navigationFrame->view()->reload();
    else
        m_navigationFrame->loadUrl(m_strNavigationUrl);
    // The strip's refresh is the tab's: the personal page asks the service again as well.
    if (!m_strPersonalUrl.isEmpty())
        loadPersonal(m_strPersonalUrl, m_bPersonalLoggedIn);
}

#include "webframe.h"
#include "ktokenreplies.h"

#include "kpagecommand.h"
#include "kpagenetwork.h"
#include "kshellwindows.h"
#include "webpage.h"
#include "webview.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QUrl>
#include <QWebFrame>
#include <QWebSettings>

#include <algorithm>
#include <functional>

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

// What the page's script finds as "QtWindow": the frame's ten signals and its two public slots,
// and nothing else a widget would offer a script (close, deleteLater, its properties).
class KQtWindowBridge : public QObject {
    Q_OBJECT
public:
    explicit KQtWindowBridge(WebFrame *frame) : QObject(frame), m_frame(frame)
    {
        connect(this, &KQtWindowBridge::sig_loadwebfinished, frame, &WebFrame::sig_loadwebfinished);
        connect(this, &KQtWindowBridge::sig_webChanged, frame, &WebFrame::sig_webChanged);
        connect(this, &KQtWindowBridge::sig_saveIndex, frame, &WebFrame::sig_saveIndex);
        connect(this, &KQtWindowBridge::sig_closePopAdDialog, frame, &WebFrame::sig_closePopAdDialog);
        connect(this, &KQtWindowBridge::sig_firstWebChanged, frame, &WebFrame::sig_firstWebChanged);
        connect(this, &KQtWindowBridge::sig_KCE5CloseComfirmDlg, frame, &WebFrame::sig_KCE5CloseComfirmDlg);
        connect(this, &KQtWindowBridge::sig_KCE5QuitComfirmDlg, frame, &WebFrame::sig_KCE5QuitComfirmDlg);
        connect(this, &KQtWindowBridge::sig_changeResultTitleNum, frame, &WebFrame::sig_changeResultTitleNum);
        connect(this, &KQtWindowBridge::sig_valuaNoSave, frame, &WebFrame::sig_valuaNoSave);
        connect(this, &KQtWindowBridge::sig_compareResultHttp, frame, &WebFrame::sig_compareResultHttp);
    }

Q_SIGNALS:
    void sig_loadwebfinished(bool ok);
    void sig_webChanged(int index, const QString &url);
    void sig_saveIndex(const QString &uuid, const QString &result);
    void sig_closePopAdDialog();
    void sig_firstWebChanged();
    void sig_KCE5CloseComfirmDlg(const QString &uuid);
    void sig_KCE5QuitComfirmDlg(const QString &uuid);
    void sig_changeResultTitleNum(const QString &uuid, const QString &num);
    void sig_valuaNoSave(const QString &uuid);
    void sig_compareResultHttp(const QString &strUUid, const QString &strHttps);

public Q_SLOTS:
    void slot_jsDoQtObj() { m_frame->slot_jsDoQtObj(); }
    void slot_popQtWin() { m_frame->slot_popQtWin(); }

private:
    WebFrame *m_frame;
};

WebFrame::WebFrame(const QString &url, QWidget *parent) : WebFrame(url, new WebPage, new WebView, parent) {}

WebFrame::WebFrame(const QString &url, WebPage *page, WebView *view, QWidget *parent) : QFrame(parent), m_strUrl(url)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = page;
    m_page->setParent(this);
    // Every request of the frame, the page's own included, carries the account and ends after a
    // time without data; a reply that refuses the credential is handed to the frame.
    m_network = new kshellweb::KPageNetwork(this, [this](QNetworkReply *reply) { credentialRefused(reply); });
    m_page->setNetworkAccessManager(m_network);
    m_view = view;
    m_view->setParent(this);
    m_view->setPage(m_page);
    layout->addWidget(m_view);
    m_view->settings()->setUserStyleSheetUrl(
        QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/webkit_scrollbar.html")));
    m_page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    m_page->setForwardUnsupportedContent(true);

    connect(m_page, &WebPage::loadLink, this, &WebFrame::slot_linkUrl);
    connect(m_page, &WebPage::openLink, this, &WebFrame::slot_openUrl);
    connect(m_page, &QWebPage::unsupportedContent, this, &WebFrame::slot_unsupportedContent);
    connect(m_page, &WebPage::failureCommand, this, &WebFrame::slot_failureCommand);
    connect(m_page->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this, &WebFrame::slot_jsDoQtObj);
    connect(m_view, &QWebView::loadFinished, this, &WebFrame::slot_loadFinished);
    // A refusal counts for the load it came in.
    connect(m_view, &QWebView::loadStarted, this, [this] { m_refusedUrls.clear(); });
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(this, &WebFrame::sig_webChanged, board, &NoticeBoard::sig_webChanged);
        connect(this, &WebFrame::sig_saveIndex, board, &NoticeBoard::sig_saveIndex);
        connect(this, &WebFrame::sig_closePopAdDialog, board, &NoticeBoard::sig_closePopAdDialog);
        connect(this, &WebFrame::sig_firstWebChanged, board, &NoticeBoard::sig_firstWebChanged);
        connect(this, &WebFrame::sig_KCE5CloseComfirmDlg, board, &NoticeBoard::sig_KCE5CloseComfirmDlg);
        connect(this, &WebFrame::sig_KCE5QuitComfirmDlg, board, &NoticeBoard::sig_KCE5QuitComfirmDlg);
        connect(this, &WebFrame::sig_changeResultTitleNum, board, &NoticeBoard::sig_changeResultTitleNum);
        connect(this, &WebFrame::sig_valuaNoSave, board, &NoticeBoard::sig_valuaNoSave);
        connect(this, &WebFrame::sig_compareResultHttp, board, &NoticeBoard::sig_compareResultHttp);
    }
    if (!url.isEmpty())
        m_view->load(QUrl(url));
}

WebFrame::~WebFrame()
{
    // The view's page finishes its load while it is taken down: that must not reach this frame.
    if (m_view)
        m_view->disconnect(this);
    // A running download keeps nothing.
    if (m_downloadReply) {
        m_downloadReply->disconnect(this);
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
    }
    delete m_downloadFile;
}

void WebFrame::loadUrl(const QString &url)
{
    if (url.isEmpty()) {
        m_view->setHtml(QString());
    } else {
        remember(QNetworkRequest(QUrl(url)));
        m_view->load(QUrl(url));
    }
    update();
}

void WebFrame::loadRequest(const QNetworkRequest &request)
{
    remember(request);
    m_view->load(request);
    update();
}

void WebFrame::remember(const QNetworkRequest &request)
{
    m_lastRequest = std::make_unique<QNetworkRequest>(request);
}

void WebFrame::slot_failureCommand(const QString &command, const QUrl &failedUrl)
{
    if (command != QLatin1String("reload")) {
        runPageCommand(command);
        return;
    }
    // The page that failed, asked for again as it was asked for first (its headers with it).
    if (m_lastRequest && m_lastRequest->url() == failedUrl)
        m_view->load(*m_lastRequest);
    else
        m_view->load(failedUrl);
}

void WebFrame::runJavaScript(const QString &script)
{
    m_page->mainFrame()->evaluateJavaScript(script);
}

void WebFrame::showScrollBars(bool show)
{
    if (show)
        return;
    m_page->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    m_page->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
}

bool WebFrame::pageIsTrusted() const
{
    return kshellweb::isConfiguredHost(m_page->mainFrame()->url());
}

void WebFrame::slot_jsDoQtObj()
{
    // Only the configured service's pages may talk to the program.
    if (!pageIsTrusted())
        return;
    auto *bridge = findChild<KQtWindowBridge *>(QString(), Qt::FindDirectChildrenOnly);
    if (!bridge)
        bridge = new KQtWindowBridge(this);
    m_page->mainFrame()->addToJavaScriptWindowObject(QStringLiteral("QtWindow"), bridge);
}

void WebFrame::slot_popQtWin()
{
    if (!pageIsTrusted())
        return;
    runPageCommand(m_page->mainFrame()->evaluateJavaScript(QStringLiteral("GetPopUrl()")).toString());
}

void WebFrame::runPageCommand(const QString &text)
{
    execute(kshellweb::parsePageCommand(text, g_strServerUrl));
}

void WebFrame::execute(const KPageCommand &c)
{
    switch (c.action) {
    case KPageCommand::None:
        return;
    case KPageCommand::Download:
        startDownload(c.url, c.values.value(0));
        return;
    case KPageCommand::AddLog:
        doUserBehavior(QString(), c.values.value(0));
        return;
    case KPageCommand::OpenUrl:
        slot_openUrl(QUrl(c.url));
        return;
    case KPageCommand::LoadInPlace:
        slot_linkUrl(QUrl(c.url));
        return;
    case KPageCommand::SaveIndex:
        Q_EMIT sig_saveIndex(c.values.value(0), c.values.value(1));
        return;
    case KPageCommand::GoList:
        Q_EMIT sig_webChanged(1, QStringLiteral("ok"));
        return;
    case KPageCommand::Login:
        if (!isLoginSuccess())
            kshell::runModal(kshell::createLoginWindow());
        return;
    case KPageCommand::PopClose:
        Q_EMIT sig_closePopAdDialog();
        return;
    case KPageCommand::RefreshTab1:
        Q_EMIT sig_firstWebChanged();
        return;
    case KPageCommand::CloseConfirm:
        writeTxtFile(g_strLogPathFileName, {QStringLiteral("saveMciOk1 :") + c.text});
        if (!c.values.value(0).isEmpty())
            Q_EMIT sig_KCE5CloseComfirmDlg(c.values.value(0));
        return;
    case KPageCommand::QuitConfirm:
        Q_EMIT sig_KCE5QuitComfirmDlg(c.values.value(0));
        return;
    case KPageCommand::NoSave:
        Q_EMIT sig_valuaNoSave(c.values.value(0));
        return;
    case KPageCommand::WarningNums:
        Q_EMIT sig_changeResultTitleNum(c.values.value(0), c.values.value(1));
        return;
    case KPageCommand::CompareResult:
        for (const QString &id : c.values)
            Q_EMIT sig_compareResultHttp(id, c.url);
        return;
    case KPageCommand::WebChanged:
        Q_EMIT sig_webChanged(1, c.url);
        return;
    }
}

void WebFrame::credentialRefused(QNetworkReply *reply)
{
    // Only the configured service speaks for the account.
    if (!kshellweb::isConfiguredHost(reply->url()))
        return;
    // The page being loaded was refused (not only a request of the page).
    if (reply->url() == m_page->mainFrame()->requestedUrl())
        m_refusedUrls.append(reply->url());
    kglobal::reportRefusedCredential();
}

void WebFrame::slot_loadFinished(bool ok)
{
    // A page the service refused for the credential: its reply's body is no page for the user.
    const QUrl shown = m_page->mainFrame()->url();
    const QUrl asked = m_page->mainFrame()->requestedUrl();
    const bool refused = std::any_of(m_refusedUrls.cbegin(), m_refusedUrls.cend(),
                                     [&](const QUrl &url) { return url == shown || url == asked; });
    m_refusedUrls.clear();
    if (refused) {
        m_page->showExpiredLogin();
        return;
    }
    Q_EMIT sig_loadwebfinished(ok);
}

void WebFrame::slot_linkUrl(const QUrl &url)
{
    m_view->load(url);
}

void WebFrame::slot_openUrl(const QUrl &url)
{
    const QString text = url.toString();
    if (!g_strServerUrl.isEmpty() && text.startsWith(g_strServerUrl + QStringLiteral("kmx/personal"))) {
        Q_EMIT sig_webChanged(1, text);
        return;
    }
    const QString marker = QStringLiteral("jumpUrl=");
    if (handsOffLoginToken() && text.contains(QStringLiteral("/cas!clientToWebByLoginToken.do?jumpUrl=")) && text.split(marker).size() == 2
        && kshellweb::isConfiguredHost(url)) {
        // The login token goes only to the configured service; the access token that buys it
        // travels in a header, never in an address.
        m_strJumpUrl = text;
        const QString access = g_pUserInfo->m_strAccessToken;
        if (access.isEmpty())
            return;
        QNetworkRequest request{QUrl(g_strgetLoginToken)};
        request.setRawHeader("Authorization", "Bearer " + access.toUtf8());
        m_bTokenPending = true;
        QNetworkReply *reply = m_network->get(request);
        connect(reply, &QNetworkReply::finished, this, &WebFrame::slot_getLoginTokenSCC);
        return;
    }
    kshell::openInBrowser(url);
}

void WebFrame::slot_getLoginTokenSCC()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    reply->deleteLater();
    if (!m_bTokenPending)
        return;
    m_bTokenPending = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The account service refused the access token: the login has expired, wherever it lives.
    if (status == 401)
        kglobal::reportRefusedCredential();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        return;
    const QUrl target = kshell::tokenJumpLink(reply->readAll(), m_strJumpUrl, g_pUserInfo->m_strTenantId);
    if (target.isEmpty())
        return;
    if (kshellweb::isConfiguredHost(target))
        kshell::openInBrowser(target);
}

void WebFrame::slot_unsupportedContent(QNetworkReply *reply)
{
    if (!reply)
        return;
    const QUrl url = reply->url();
    // The receiver owns the reply; the browser fetches the address itself.
    reply->abort();
    reply->deleteLater();
    if (isWebAddress(url))
        kshell::openInBrowser(url);
}

// ---- download ----

void WebFrame::startDownload(const QString &address, const QString &proposedName)
{
    const QUrl url(address);
    if (m_downloadReply || !isWebAddress(url) || !kshellweb::isConfiguredHost(url))
        return;
    // The service's reports are workbooks: a name typed without extension gets ".xlsx"; an
    // existing file is replaced only when the user confirms it.
    QPointer<QFileDialog> dialog = new QFileDialog(this, tr("另存为"), QString(), tr("Excel 工作簿 (*.xlsx);;All Files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("xlsx"));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(proposedName);
    const int answer = kshell::runModal(dialog);
    const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
    delete dialog;
    if (answer != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        return;
    auto *file = new QSaveFile(chosen.first());
    if (!file->open(QIODevice::WriteOnly)) {
        delete file;
        return;
    }
    m_downloadFile = file;
    m_downloadReceived = 0;
    m_downloadReply = m_network->get(QNetworkRequest(url));
    connect(m_downloadReply, &QNetworkReply::readyRead, this, &WebFrame::slot_httpReadyRead);
    connect(m_downloadReply, &QNetworkReply::finished, this, &WebFrame::slot_httpFinished);
}

bool WebFrame::downloadReplyAcceptable() const
{
    QNetworkReply *reply = m_downloadReply;
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return false;
    // An error or log-in page in place of the file.
    if (reply->header(QNetworkRequest::ContentTypeHeader).toString().trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive))
        return false;
    bool known = false;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return !known || declared <= kshellweb::downloadLimit();
}

void WebFrame::slot_httpReadyRead()
{
    if (!m_downloadFile || !m_downloadReply)
        return;
    if (!downloadReplyAcceptable()) {
        failDownload();
        return;
    }
    const QByteArray chunk = m_downloadReply->readAll();
    m_downloadReceived += chunk.size();
    if (m_downloadReceived > kshellweb::downloadLimit() || m_downloadFile->write(chunk) != chunk.size())
        failDownload();
}

void WebFrame::slot_httpFinished()
{
    QNetworkReply *reply = m_downloadReply;
    QSaveFile *file = m_downloadFile;
    if (!reply || !file)
        return;
    bool ok = reply->error() == QNetworkReply::NoError && downloadReplyAcceptable();
    if (ok) {
        const QByteArray rest = reply->readAll();
        m_downloadReceived += rest.size();
        ok = m_downloadReceived <= kshellweb::downloadLimit() && file->write(rest) == rest.size();
    }
    m_downloadReply = nullptr;
    m_downloadFile = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    if (ok)
        ok = file->commit();
    else
        file->cancelWriting();
    const QString path = file->fileName();
    // Without a commit the saved file's temporary goes with it.
    delete file;
    if (!ok)
        showDownloadFailure();
    else
        kshell::showSavedFile(window(), QStringLiteral("文件已下载"), path);
}

void WebFrame::failDownload()
{
    QNetworkReply *reply = m_downloadReply;
    QSaveFile *file = m_downloadFile;
    m_downloadReply = nullptr;
    m_downloadFile = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (file) {
        file->cancelWriting();
        delete file;
    }
    showDownloadFailure();
}

void WebFrame::showDownloadFailure()
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("下载失败"));
    box->setTextList({QStringLiteral("下载失败"), QStringLiteral("请检查网络连接后重试")});
    box->setTextPos(55, 30);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/agent-confirm.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/agent-confirm-hover.png);}"));
    const QWidget *owner = window();
    box->move(owner->x() + owner->width() / 2 - 177, owner->y() + owner->height() / 2 - 110);
    kshell::runModal(box);
}

#include "webframe.moc"

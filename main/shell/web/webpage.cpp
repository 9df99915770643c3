#include "webpage.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebFrame>

namespace {

// The failure page's own address: its buttons' commands are taken only from it.
const QUrl kFailureBase(QStringLiteral("kmxfailure:page"));
const QString kCommandScheme = QStringLiteral("kmxcommand");

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// What went wrong, as the user can act on it.
QString reasonOf(int error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务没有应答（连接被拒绝）");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务中断了连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务的地址");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("连接超时");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("网络连接中断");
    default:
        return QStringLiteral("网络错误（代码 %1）").arg(error);
    }
}

} // namespace

WebPage::WebPage(QObject *parent) : QWebPage(parent) {}

// The engine shows the failure page under the address that failed; the address it was asked to
// show is the page's own, which no page of the network can have.
bool WebPage::showsFailurePage() const { return mainFrame()->requestedUrl() == kFailureBase; }

namespace {

// The program's own pages in a frame: small enough for the narrowest (a strip of about a hundred
// pixels).
QString ownPage(const QString &title, const QString &body)
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title><style>"
               "body{margin:0;padding:12px 20px;font-family:'Noto Sans CJK SC','微软雅黑',sans-serif;font-size:13px;color:#595959;background:#fff;}"
               "h1{margin:0 0 4px 0;font-size:15px;color:#ff4400;}p{margin:0 0 6px 0;}.why{margin-left:8px;color:#999;font-size:12px;}"
               "button{margin-right:10px;padding:3px 16px;font-size:13px;color:#fff;background:#3c9df6;border:0;border-radius:3px;cursor:pointer;}"
               "</style></head><body>%2</body></html>")
        .arg(escaped(title), body);
}

} // namespace

QString WebPage::failureHtml(int networkError, const FailureButtons &buttons, bool withText)
{
    QString row;
    for (const auto &button : buttons)
        row += QStringLiteral("<button onclick=\"location.href='%1:%2'\">%3</button>")
                   .arg(kCommandScheme, QString::fromLatin1(QUrl::toPercentEncoding(button.second)), escaped(button.first));
    const QString text = withText ? QStringLiteral("<h1>无法连接科尔万指标服务</h1><p>请检查网络连接，恢复后点击“刷新”重试。"
                                                   "<span class=\"why\">%1</span></p>")
                                        .arg(escaped(reasonOf(networkError)))
                                  : QString();
    return ownPage(QStringLiteral("无法连接科尔万指标服务"), text + QStringLiteral("<div>%1</div>").arg(row));
}

QString WebPage::expiredLoginHtml()
{
    return ownPage(QStringLiteral("登录已过期"), QStringLiteral("<h1>登录已过期</h1><p>服务不再接受本次登录，请重新登录后再打开本页。</p>"));
}

void WebPage::showExpiredLogin()
{
    mainFrame()->setHtml(expiredLoginHtml(), kFailureBase);
}

bool WebPage::supportsExtension(Extension extension) const
{
    return extension == ErrorPageExtension || QWebPage::supportsExtension(extension);
}

bool WebPage::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    if (extension != ErrorPageExtension || !option || !output)
        return QWebPage::extension(extension, option, output);
    const auto *error = static_cast<const ErrorPageExtensionOption *>(option);
    // Only a page the network could not bring: a load the user or the program stopped, a child
    // frame's part and the engine's own refusals keep the engine's handling.
    if (error->frame != mainFrame() || error->domain != QtNetwork || error->error == QNetworkReply::OperationCanceledError)
        return false;
    m_failedUrl = error->url;
    Q_EMIT loadFailed(error->url, error->error);
    const FailureButtons buttons =
        m_failureButtons.isEmpty() ? FailureButtons{{QStringLiteral("刷新"), QStringLiteral("reload")}} : m_failureButtons;
    auto *page = static_cast<ErrorPageExtensionReturn *>(output);
    page->baseUrl = kFailureBase;
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("utf-8");
    page->content = failureHtml(error->error, buttons, m_failureTextShown).toUtf8();
    return true;
}

bool WebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    if (request.url().scheme() == kCommandScheme) {
        // The failure page's buttons; from any other page the address goes nowhere.
        if (frame == mainFrame() && showsFailurePage())
            Q_EMIT failureCommand(QUrl::fromPercentEncoding(request.url().path().toLatin1()), m_failedUrl);
        return false;
    }
    if (type == NavigationTypeLinkClicked) {
        if (frame && frame == mainFrame())
            Q_EMIT loadLink(request.url());
        else
            Q_EMIT openLink(request.url());
    }
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

#include "webpage.h"

#include <QNetworkRequest>
#include <QWebFrame>

WebPage::WebPage(QObject *parent) : QWebPage(parent) {}

bool WebPage::acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type)
{
    if (type == NavigationTypeLinkClicked) {
        if (frame && frame == mainFrame())
            Q_EMIT loadLink(request.url());
        else
            Q_EMIT openLink(request.url());
    }
    return QWebPage::acceptNavigationRequest(frame, request, type);
}

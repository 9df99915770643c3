#pragma once
// The page of a web frame: every clicked link is handed to the frame instead of followed, as
// loadLink (the main frame's links) or openLink (child frames and new-window links).
#include <QWebPage>

class WebPage : public QWebPage {
    Q_OBJECT
public:
    explicit WebPage(QObject *parent = nullptr);

Q_SIGNALS:
    void loadLink(const QUrl &url);
    void openLink(const QUrl &url);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;
};

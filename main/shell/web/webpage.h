#pragma once
// The page of a web frame: every clicked link is handed to the frame instead of followed, as
// loadLink (the main frame's links) or openLink (child frames and new-window links). A page the
// network cannot bring is replaced by the program's own page, in Chinese, with buttons that hand
// their commands to the frame (loadFailed, failureCommand) instead of the engine's English one.
#include <QList>
#include <QPair>
#include <QUrl>
#include <QWebPage>

class WebPage : public QWebPage {
    Q_OBJECT
public:
    explicit WebPage(QObject *parent = nullptr);

    // The buttons of the failure page: a label and the command its click hands on. The command
    // "reload" asks for the page that failed again; others are page commands ("ReFreshTab1|@|").
    // One "刷新" that reloads, until set.
    using FailureButtons = QList<QPair<QString, QString>>;
    void setFailureButtons(const FailureButtons &buttons) { m_failureButtons = buttons; }
    // false: the failure page is its buttons alone, for a strip beside a frame that says what
    // happened (one message, not two).
    void setFailureTextShown(bool shown) { m_failureTextShown = shown; }
    // The main frame shows the failure page.
    bool showsFailurePage() const;
    // The failure page's text for a network error of Qt's (QNetworkReply::NetworkError).
    static QString failureHtml(int networkError, const FailureButtons &buttons, bool withText = true);
    // In place of a page the service refused for the account's credential: the login has
    // expired; the program leads to the login (kglobal::reportRefusedCredential).
    static QString expiredLoginHtml();
    void showExpiredLogin();

    bool supportsExtension(Extension extension) const override;
    bool extension(Extension extension, const ExtensionOption *option = nullptr, ExtensionReturn *output = nullptr) override;

Q_SIGNALS:
    void loadLink(const QUrl &url);
    void openLink(const QUrl &url);
    // The main frame's page could not be brought from the network (before its failure page shows).
    void loadFailed(const QUrl &url, int networkError);
    // A button of the failure page.
    void failureCommand(const QString &command, const QUrl &failedUrl);

protected:
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request, NavigationType type) override;

private:
    FailureButtons m_failureButtons;
    bool m_failureTextShown = true;
    QUrl m_failedUrl;
};

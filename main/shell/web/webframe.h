#pragma once
// A frame with one web view for the pages of the product service. Pages of the configured
// service find the frame as the script object "QtWindow": they prepare a command and call
// slot_popQtWin(), and the frame asks them for it through "GetPopUrl()". The signals below and
// the two public slots are all the script sees; everything else stays private or is no slot.
#include <QFrame>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QSaveFile;
class WebPage;
class WebView;
struct KPageCommand;

class WebFrame : public QFrame {
    Q_OBJECT
public:
    explicit WebFrame(const QString &url, QWidget *parent = nullptr);
    ~WebFrame() override;

    // Loads the address (an empty text clears the page) and repaints.
    void loadUrl(const QString &url);
    // Loads a request made by the owner, such as one that carries its own headers.
    void loadRequest(const QNetworkRequest &request);
    // Evaluates the script in the page's main frame; the value is dropped.
    void runJavaScript(const QString &script);
    void runScript(const QString &script) { runJavaScript(script); }
    // false: no scroll bars in the main frame; true changes nothing.
    void showScrollBars(bool show);

    WebView *view() const { return m_view; }
    WebPage *page() const { return m_page; }
    QNetworkAccessManager *networkManager() const { return m_network; }
    // A download was started and has not ended yet.
    bool isDownloading() const { return m_downloadReply != nullptr; }
    bool isTokenRequestPending() const { return m_bTokenPending; }

    // Carries out one command text as a page of the service sends it.
    virtual void runPageCommand(const QString &text);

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
    void slot_jsDoQtObj();
    void slot_popQtWin();

private Q_SLOTS:
    void slot_loadFinished(bool ok);
    void slot_linkUrl(const QUrl &url);
    void slot_openUrl(const QUrl &url);
    void slot_unsupportedContent(QNetworkReply *reply);
    void slot_httpFinished();
    void slot_httpReadyRead();
    void slot_getLoginTokenSCC();
    void slot_failureCommand(const QString &command, const QUrl &failedUrl);

protected:
    // For frames with a page and view of their own (made without parent; the frame takes them).
    WebFrame(const QString &url, WebPage *page, WebView *view, QWidget *parent);
    void execute(const KPageCommand &command);
    void startDownload(const QString &address, const QString &proposedName);
    // Whether the token-login address is handed to the browser with a login token.
    virtual bool handsOffLoginToken() const { return true; }

private:
    void remember(const QNetworkRequest &request);
    // A reply of the frame refused the credential it carried.
    void credentialRefused(QNetworkReply *reply);
    // Stops the running download, keeps nothing and tells the user.
    void failDownload();
    bool downloadReplyAcceptable() const;
    void showDownloadFailure();
    bool pageIsTrusted() const;

    WebView *m_view = nullptr;
    WebPage *m_page = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_downloadReply = nullptr;
    QSaveFile *m_downloadFile = nullptr;
    qint64 m_downloadReceived = 0;
    // The last page asked for by the owner, with the headers it gave (the failure page's reload).
    std::unique_ptr<QNetworkRequest> m_lastRequest;
    QString m_strUrl;
    QString m_strJumpUrl;
    bool m_bTokenPending = false;
    // Addresses the service refused since the last page finished loading.
    QList<QUrl> m_refusedUrls;
};

#pragma once
// The main window's centre: a stack of the calculation page, the my-indices page (a navigation
// strip and the personal page, two frames of the service) and the help page. The title bar and
// the pages switch it through the message centre; every login, log-out and refresh loads the
// two personal frames again for the account. A frame the service does not answer shows the
// program's page in Chinese with the strip's buttons, and the user looking at the tab is told in
// the program's box, once for the frames of one refresh.
#include <QUrl>
#include <QWidget>

class KMXCalculationMainwidget;
class QFrame;
class QNetworkRequest;
class QStackedLayout;
class WebFrame;

class KYJCenterWidget : public QWidget {
    Q_OBJECT
public:
    explicit KYJCenterWidget(QWidget *parent = nullptr);
    ~KYJCenterWidget() override;

    // The address is not used: the widget repaints.
    void refreshView(const QString &address = QString());
    int currentPage() const;
    // The personal-page address the last refresh built; empty before.
    QString personalAddress() const { return m_strPersonalUrl; }

    // The personal page of the logged-in account, its access token in a header.
    static QNetworkRequest personalRequest();
    static QString navigationAddress(bool loggedIn);

    KMXCalculationMainwidget *m_calculationPage = nullptr;
    QFrame *m_myPage = nullptr;
    WebFrame *m_helpFrame = nullptr;
    WebFrame *m_navigationFrame = nullptr;
    WebFrame *m_personalFrame = nullptr;
    QStackedLayout *m_stack = nullptr;

Q_SIGNALS:
    void currentwidgetchanged(int page);
    void sig_changedTitle(int page);

public Q_SLOTS:
    void slot_changed();
    void slot_change();
    void urlChanged(QUrl url);
    void slot_urlChanged(QUrl url);
    void updatewidget();
    void slot_loginSuccess(bool ok);
    void slot_updateWeb();
    void slot_quitLogin();
    void slot_webChanged(int index, const QString &url);
    void slot_firstWebChanged();

private:
    void refresh(bool loggedIn);
    void loadPersonal(const QString &address, bool withToken);
    void pageFailed();

    QString m_strPersonalUrl;
    QString m_strNavigationUrl;
    // The failure of this refresh's pages has been told.
    bool m_bFailureTold = false;
    bool m_bPersonalLoggedIn = false;
};

#pragma once
// The two windows about the logged-in account: the pop-up under the avatar with its log-out
// through the running jobs, and the notice that the account logged in elsewhere.
#include "widgets/kmxpopupbasewidget.h"
#include "widgets/kmxtooltip.h"

#include "service/kactionbase.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QLabel;
class QNetworkAccessManager;
class QStackedLayout;

class KMXUserInfoDialog : public KMXToolTip {
    Q_OBJECT
public:
    explicit KMXUserInfoDialog(QWidget *parent = nullptr);

    QLabel *userNameLabel() const { return m_userName; }
    QPushButton *quitButton() const { return m_quitBtn; }

Q_SIGNALS:
    void sig_quit(bool loggedIn);
    void sig_quitChildCancelDlg(const QString &uuid, QList<QString> rest);

public Q_SLOTS:
    void slot_quit();
    void slot_closeWin();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_userName = nullptr;
    QPushButton *m_quitBtn = nullptr;
};

class KMXOfflineDlg : public KMXPopupBaseWidget, public ILoginActionObserver {
    Q_OBJECT
public:
    explicit KMXOfflineDlg(int source, QWidget *parent = nullptr);
    ~KMXOfflineDlg() override;

    void onLoginStatus(int nStatus, int nError) override;

    int page() const;
    QString token() const { return m_strToken; }
    bool isWaitingForLogin() const { return m_bObserving; }

    QPushButton *m_continueBtn = nullptr;
    QPushButton *m_trueBtn = nullptr;
    QPushButton *m_findProBtn = nullptr;

Q_SIGNALS:
    void sig_closePopDialog();
    void sig_currentchanged(int page);
    void sig_reLoginOk(bool ok, int source);

public Q_SLOTS:
    void slot_reLogin();
    void slot_findPassw();
    void slot_getProjToken();

private:
    void runLoginWindow(const QString &message);
    void stopObserving();

    int m_nSource;
    QStringList m_textList;
    QPoint m_textPos{55, 20};
    QPoint m_buttonPos{50, 115};
    QString m_strUserName;
    QString m_strPassword;
    QString m_strToken;
    QPointer<QWidget> m_loginWindow;
    QStackedLayout *m_stack = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    bool m_bObserving = false;
};

#pragma once
// The windows about the logged-in account: the pop-up under the avatar with its log-out through
// the running jobs, the notice that the account logged in elsewhere, and the login again over the
// window the user was in once the service no longer takes the login.
#include "widgets/kmxpopupbasewidget.h"
#include "widgets/kmxtooltip.h"

#include "service/kactionbase.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class KMXIconLineEdit;
class QCloseEvent;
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

// The session's account logs in again with its password; the windows of the session keep what they
// hold meanwhile. It ends (and deletes itself) once logged in, on 退出登录, or on its own close.
class KMXReLoginDlg : public KMXPopupBaseWidget, public ILoginActionObserver {
    Q_OBJECT
public:
    enum Outcome { LoggedIn, LoggedOut, Dismissed };
    explicit KMXReLoginDlg(QWidget *parent = nullptr);
    ~KMXReLoginDlg() override;

    void onLoginStatus(int nStatus, int nError) override;
    bool isWaitingForLogin() const { return m_bObserving; }

    QLabel *accountLabel() const { return m_account; }
    KMXIconLineEdit *passwordEdit() const { return m_password; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *loginButton() const { return m_loginBtn; }
    QPushButton *logoutButton() const { return m_logoutBtn; }

Q_SIGNALS:
    void sig_finished(int outcome);

public Q_SLOTS:
    void slot_login();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The outcome said, once: the login it waited for left first. False when it was said before.
    bool settle(Outcome outcome);
    // settle, then the dialog closes.
    void finish(Outcome outcome);
    void stopObserving();
    void setWaiting(bool waiting);
    // The line under the password: a fault in red, the wait in grey.
    void showMessage(const QString &text, bool fault);

    QLabel *m_account = nullptr;
    KMXIconLineEdit *m_password = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_loginBtn = nullptr;
    QPushButton *m_logoutBtn = nullptr;
    bool m_bObserving = false;
    bool m_bFinished = false;
    // What a refused login clears of the session's account, put back: the session goes on.
    QString m_strUserName;
    QString m_strPassword;
    QString m_strLoginLocation;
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

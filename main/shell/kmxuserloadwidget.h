#pragma once
// The login window: user name and password, remembered account and automatic login, the proxy
// page with its test, and after a successful login the main window.
#include "widgets/kyjbasewindow.h"

#include "global/kgetproxy.h"
#include "service/kactionbase.h"

#include <QPointer>

class KMXIconLineEdit;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMovie;
class QStackedLayout;

class KMXUserLoadWidget : public KYJBaseWindow, public ILoginActionObserver {
    Q_OBJECT
public:
    explicit KMXUserLoadWidget(QWidget *parent = nullptr);
    ~KMXUserLoadWidget() override;

    // nStatus 1 logged in, 2 failed; nError 0 none, 1 network, 2 refused.
    void onLoginStatus(int nStatus, int nError) override;

    // 0 form, 1 waiting page; outer: 0 login page, 1 proxy page.
    int loginPage() const;
    int outerPage() const;
    bool isWaitingForLogin() const { return m_bObserving; }
    QString messageText() const;
    bool isMessageVisible() const;
    KGetProxy *proxyObject() const { return m_proxy; }

    // The login page's message line (other windows fill it before showing the window).
    void setMessage(const QString &text, bool warning);

Q_SIGNALS:
    void sig_currentchanged(int page);
    void sig_usernamepasError(int code);
    void sig_autoLoginState(int state);
    void sig_girManShow();

public Q_SLOTS:
    void slot_loadClicked();
    void slot_sureClicked();
    void slot_findPassword();
    void slot_registration();
    void slot_Result();
    void slot_autoCheckChanged(int state);
    void slot_rememberCheckChanged(int state);
    void slot_changedWidget();
    void slot_test();
    void slot_agentConfirm();
    void slot_agentCancel();
    void slot_testProxyOK(bool ok);
    void slot_currentIndexChanged(int index);
    void slot_spaceLineEditChanged(const QString &text);
    void slot_hideWarningText(const QString &text);
    void slot_textMove(int state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QFrame *buildLoginPage();
    QFrame *buildProxyPage();
    void fillRemembered();
    void copyProxyPage();
    void makeProxy(int type);
    void setProxyFieldsEnabled(bool enabled);
    void openAccountPage(const QString &path);
    void stopObserving();
    void loginSucceeded();

public:
    KMXIconLineEdit *m_userNameEdit = nullptr;
    KMXIconLineEdit *m_passwordEdit = nullptr;
    QCheckBox *m_autoLoadCBox = nullptr;
    QCheckBox *m_rememberPass = nullptr;
    QPushButton *m_loadBtn = nullptr;
    QPushButton *m_setBtnLogin = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_registrationBtn = nullptr;
    QPushButton *m_findPasswordBtn = nullptr;
    QComboBox *m_agentTypeCBox = nullptr;
    KMXIconLineEdit *m_spaceLEdit = nullptr;
    KMXIconLineEdit *m_portLEdit = nullptr;
    KMXIconLineEdit *m_userNameLEdit = nullptr;
    KMXIconLineEdit *m_passwordLEdit = nullptr;
    QPushButton *m_testBtn = nullptr;
    QLabel *m_agentWarningLabel = nullptr;
    QPushButton *m_agentConfirmBtn = nullptr;
    QPushButton *m_agentCancelBtn = nullptr;
    QPushButton *m_agentCloseBtn = nullptr;

private:
    QStackedLayout *m_outerStack = nullptr;
    QStackedLayout *m_loginStack = nullptr;
    QLabel *m_messageLabel = nullptr;
    QFrame *m_loginTitle = nullptr;
    QFrame *m_agentTitle = nullptr;
    QMovie *m_movie = nullptr;
    QString m_strProxyType;
    QString m_strProxyPlace;
    QString m_strProxyPort;
    QString m_strProxyUser;
    QString m_strProxyPassword;
    QPointer<KGetProxy> m_proxy;
    bool m_bObserving = false;
};

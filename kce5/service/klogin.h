#pragma once
// The login: a single sign-on token, then the account's user information handed to the product
// service, or once the product service's own account login; the observers hear the outcome, and
// a success registers the login location, loads missing reference data and fetches the avatar.
// Passwords and tokens are never logged.
#include "service/kactionbase.h"
#include "service/kwebrequest.h"

#include <QString>

class KGetLoadUserInfo;
class KDoUserLogin;

class KDOKCE5FILE_EXPORT KGetLoadToken : public KActionBase {
    Q_OBJECT
public:
    KGetLoadToken(QNetworkAccessManager *manager, QObject *parent);
    ~KGetLoadToken() override;

    void setLoginInfo(const QString &user, const QString &password);
    // The action service's live list; not owned.
    void addObservers(QList<ILoginActionObserver *> *observers) { m_pObservers = observers; }
    int onStart() override;
    void onReplyFinished() override;
    // The token reply handler (also the test hook).
    void evaluate(const kwebreq::Reply &reply);
    int errorCode() const { return m_nError; }
    bool fallbackTried() const { return m_bFallback; }

public Q_SLOTS:
    void slot_loginStatus(bool bLoginStatus);
    void slot_kqrsLoginStatus(bool bLoginStatus, int nErrorCode);

protected:
    void notifyLogin();

private:
    int m_nError = 0;
    bool m_bFallback = false;
    QString m_strUser;
    QString m_strPassword;
    QString m_strAccessToken;
    KGetLoadUserInfo *m_pLoadUserInfo = nullptr;
    KDoUserLogin *m_pFallback = nullptr;
    QList<ILoginActionObserver *> *m_pObservers = nullptr;
};

class KDOKCE5FILE_EXPORT KDoUserLogin : public KActionBase {
    Q_OBJECT
public:
    KDoUserLogin(QNetworkAccessManager *manager, QObject *parent);
    // Source "KCE" logs in with the tokens of the user information, any other with the name and
    // password given here.
    void setUserInfo(const QString &source, const QString &user, const QString &password);
    int onStart() override;
    void onReplyFinished() override;
    // The account-login reply handler (also the test hook).
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_loginStatus(bool bLoginOk, int nError);
    void sig_networkOK(bool ok);

public Q_SLOTS:
    void slot_error(QNetworkReply::NetworkError error);

private:
    QString m_strSource;
    QString m_strUser;
    QString m_strPassword;
};

class KDOKCE5FILE_EXPORT KGetLoginToken : public QObject {
    Q_OBJECT
public:
    explicit KGetLoginToken(QObject *parent = nullptr);
    ~KGetLoginToken() override;

    void getLoginToken(int nType);
    // POST of the access token to the product service.
    void getLoginTokens();
    QString token() const { return m_strToken; }
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_loginToken(const QString &token, int nType);

private Q_SLOTS:
    void slot_getLoginToken();
    void slot_getLoginTokenSCC();
    void slot_error(QNetworkReply::NetworkError error);

private:
    // GET on the login-token address with the access token appended (the peer's address form;
    // that address is never logged).
    void getLoginTokensSCC();

    QString m_strToken;
    QNetworkReply *m_pReply = nullptr;
    int m_nType = 0;
    QNetworkAccessManager *m_pManager = nullptr;
};

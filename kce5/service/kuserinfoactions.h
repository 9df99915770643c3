/*
 * Declares actions that are used alike: set the token, content or address, then call onStart, and
 * the answer arrives in onReplyFinished. KGetLoadUserInfo starts KGetUserInfoNet itself, so a
 * caller does not chain the two.
 */
#pragma once
// The steps after the single sign-on token: the account's user information, the product
// service's client login, the login location, and the avatar.
#include "service/kactionbase.h"
#include "service/kwebrequest.h"

#include <QImage>
#include <QSize>
#include <QString>

class KGetUserInfoNet;

class KDOKCE5FILE_EXPORT KGetLoadUserInfo : public KActionBase {
    Q_OBJECT
public:
    KGetLoadUserInfo(QNetworkAccessManager *manager, QObject *parent);
    ~KGetLoadUserInfo() override;
    void setUserToken(const QString &token) { m_strToken = token; }
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    // Reports the whole chain: false when this step fails, otherwise the result of the client
    // login.
    void sig_loginSuccess(bool ok);

private:
    QString m_strToken;
    // Has no parent; it is released through deleteLater after its own finished signal.
    KGetUserInfoNet *m_pUserInfoNet = nullptr;
};

class KDOKCE5FILE_EXPORT KGetUserInfoNet : public KActionBase {
    Q_OBJECT
public:
    KGetUserInfoNet(QNetworkAccessManager *manager, QObject *parent);
    void setUserInfoNetSSO(QString content) { m_strContent = content; }
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_loginSuccess(bool ok);

private:
    // The record as plain JSON text. onStart encodes it, so it must not be encoded beforehand.
    QString m_strContent;
};

class KDOKCE5FILE_EXPORT KSetUserLocation : public KActionBase {
    Q_OBJECT
public:
    KSetUserLocation(QNetworkAccessManager *manager, QObject *parent);
    void setAccessToken(QString &token) { m_strToken = token; }
    int onStart() override;
    void onReplyFinished() override;

public Q_SLOTS:
    // Second half of the action, run when the deletion has finished.
    void slot_addUserLocation();

private:
    QNetworkRequest makeRequest(const QString &address) const;
    QString m_strToken;
};

class KDOKCE5FILE_EXPORT KMXUserIcon : public KActionBase {
    Q_OBJECT
public:
    // The parent is ignored, because the action deletes itself after the reply or on an address it
    // does not fetch.
    KMXUserIcon(QNetworkAccessManager *manager, QObject *parent);
    void setIconURL(const QString &url) { m_strUrl = url; }
    int onStart() override;
    void onReplyFinished() override;
    // Stores the avatar bytes and makes the round image (also the test hook).
    void evaluate(const kwebreq::Reply &reply);

    static QImage roundImage(const QString &path, QSize size);

Q_SIGNALS:
    void sig_loadUserIcon();

private:
    QImage getRoundQImage(QString path, QSize size) { return roundImage(path, size); }
    QString m_strUrl;
};

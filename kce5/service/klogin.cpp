#include "service/klogin.h"

#include "service/kaccountfields.h"
#include "service/kactionservice.h"
#include "service/kcentrerelay.h"
#include "service/kuserinfoactions.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// Base64 values hold "+", "/" and "=": they are percent-encoded so the form delivers them whole.
QByteArray base64Field(const QString &value)
{
    return QUrl::toPercentEncoding(QString::fromLatin1(value.toUtf8().toBase64()));
}

} // namespace

// ---- KGetLoadToken ----

KGetLoadToken::KGetLoadToken(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

KGetLoadToken::~KGetLoadToken()
{
    delete m_pLoadUserInfo;
    delete m_pFallback;
}

void KGetLoadToken::setLoginInfo(const QString &user, const QString &password)
{
    m_strUser = user;
    m_strPassword = password;
}

int KGetLoadToken::onStart()
{
    QNetworkRequest request = kwebreq::request(g_strSSOBaseUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray credentials = QStringLiteral("%1:%2").arg(g_strClientKey, g_strClientSecret).toLatin1().toBase64();
    request.setRawHeader("Authorization", "Basic " + credentials);
    const QByteArray body = "&username=" + QUrl::toPercentEncoding(QString::fromLatin1(m_strUser.toLatin1()))
                            + "&password=" + QUrl::toPercentEncoding(QString::fromLatin1(m_strPassword.toLatin1()));
    m_pReply = kwebreq::post(m_pManager, request, body, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetLoadToken::onReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        reply = m_pReply;
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    evaluate(read);
}

void KGetLoadToken::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure()) {
        m_nStatus = 2;
        slot_loginStatus(false);
        return;
    }
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isObject() || !document.object().contains(QStringLiteral("access_token"))) {
        m_nStatus = 2;
        slot_loginStatus(false);
        return;
    }
    const QJsonObject object = document.object();
    m_strAccessToken = kwebreq::text(object, QStringLiteral("access_token"));
    g_pUserInfo->m_strAccessToken = m_strAccessToken;
    g_pUserInfo->m_strRefreshToken = kwebreq::text(object, QStringLiteral("refresh_token"));
    m_nStatus = 1;
    delete m_pLoadUserInfo;
    m_pLoadUserInfo = new KGetLoadUserInfo(m_pManager, nullptr);
    m_pLoadUserInfo->setStatus(0);
    m_pLoadUserInfo->setUserToken(m_strAccessToken);
    // Connected before the request goes out, so no answer can be missed.
    connect(m_pLoadUserInfo, &KGetLoadUserInfo::sig_loginSuccess, this, &KGetLoadToken::slot_loginStatus);
    if (m_pManager)
        m_pLoadUserInfo->onStart();
}

void KGetLoadToken::slot_loginStatus(bool bLoginStatus)
{
    if (bLoginStatus) {
        g_pUserInfo->m_strUserName = m_strUser;
        g_pUserInfo->m_strPassword = m_strPassword;
        g_pUserInfo->m_bLoginSuccess = true;

        if (m_pManager) {
            auto *location = new KSetUserLocation(m_pManager, nullptr);
            location->setAccessToken(m_strAccessToken);
            location->onStart();
        }

        KActionService *service = KActionService::getInstance();
        if (g_mapProjTypeUint.isEmpty())
            service->loadMergeData();
        if (g_mapProjCategory.isEmpty())
            service->loadCategory();
        if (g_mapProjKeyword.isEmpty())
            service->loadKeyword();
        sendSearchData();

        if (m_pManager) {
            auto *icon = new KMXUserIcon(m_pManager, nullptr);
            icon->setIconURL(g_pUserInfo->m_strIconUrl);
            kcentre::relay(icon, SIGNAL(sig_loadUserIcon()), SIGNAL(sig_loadUserIcon()));
            icon->onStart();
        }
        m_nStatus = 1;
        m_nError = 0;
        notifyLogin();
        return;
    }
    if (!m_bFallback) {
        m_bFallback = true;
        g_pUserInfo->m_bLoginSuccess = false;
        m_pFallback = new KDoUserLogin(m_pManager, nullptr);
        m_pFallback->setUserInfo(QString(), m_strUser, m_strPassword);
        connect(m_pFallback, &KDoUserLogin::sig_loginStatus, this, &KGetLoadToken::slot_kqrsLoginStatus);
        if (m_pManager)
            m_pFallback->onStart();
        return;
    }
    g_pUserInfo->m_strUserName.clear();
    g_pUserInfo->m_strPassword.clear();
    // The fallback named a location for a login that did not come: an account check must not
    // ask the service about it.
    g_pUserInfo->m_strLoginLocation.clear();
    g_pUserInfo->m_bLoginSuccess = false;
    m_nStatus = 2;
    notifyLogin();
}

void KGetLoadToken::slot_kqrsLoginStatus(bool bLoginStatus, int nErrorCode)
{
    m_nError = nErrorCode;
    slot_loginStatus(bLoginStatus);
}

void KGetLoadToken::notifyLogin()
{
    if (!m_pObservers)
        return;
    const QList<ILoginActionObserver *> observers = *m_pObservers;
    for (ILoginActionObserver *observer : observers)
        observer->onLoginStatus(m_nStatus, m_nError);
}

// ---- KDoUserLogin ----

KDoUserLogin::KDoUserLogin(QNetworkAccessManager *manager, QObject *)
    : KActionBase(manager, nullptr)
{
    kcentre::relay(this, SIGNAL(sig_networkOK(bool)), SIGNAL(sig_networkOK(bool)));
}

void KDoUserLogin::setUserInfo(const QString &source, const QString &user, const QString &password)
{
    m_strSource = source;
    m_strUser = user;
    m_strPassword = password;
}

int KDoUserLogin::onStart()
{
    g_pUserInfo->m_strLoginLocation = setUuid();
    QString address;
    QByteArray body;
    if (m_strSource == QLatin1String("KCE")) {
        address = g_strServerUrl + QStringLiteral("/login!korvanToken.do?");
        body = "access_token=" + QUrl::toPercentEncoding(g_pUserInfo->m_strAccessToken)
               + "&refresh_token=" + QUrl::toPercentEncoding(g_pUserInfo->m_strRefreshToken)
               + "&currentLocation=" + QUrl::toPercentEncoding(g_pUserInfo->m_strLoginLocation);
    } else {
        address = g_strServerUrl + QStringLiteral("login!oatutoken.do");
        body = "username=" + base64Field(m_strUser) + "&password=" + base64Field(m_strPassword)
               + "&currentLocation=" + base64Field(g_pUserInfo->m_strLoginLocation);
    }
    m_pReply = kwebreq::post(m_pManager, kwebreq::request(address), body, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KDoUserLogin::slot_error(QNetworkReply::NetworkError)
{
    Q_EMIT sig_networkOK(false);
}

void KDoUserLogin::onReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        reply = m_pReply;
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    evaluate(read);
}

void KDoUserLogin::evaluate(const kwebreq::Reply &reply)
{
    auto end = [] { doUserLoginSource(QStringLiteral("kqrs_c")); };
    if (reply.transportFailure()) {
        Q_EMIT sig_loginStatus(false, 1);
        end();
        return;
    }
    // An empty body, like "false", is a rejection: the login must end with an answer.
    if (reply.body.isEmpty() || reply.body == "false") {
        Q_EMIT sig_loginStatus(false, 2);
        end();
        return;
    }
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok) {
        Q_EMIT sig_loginStatus(false, 2);
        end();
        return;
    }
    if (!document.isArray()) {
        Q_EMIT sig_loginStatus(false, 1);
        end();
        return;
    }
    const QJsonArray array = document.array();
    for (int i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (i == 0) {
            if (element.isArray() && element.toArray().at(0).isObject()) {
                const QJsonObject user = element.toArray().at(0).toObject();
                KUserInfo *info = g_pUserInfo;
                auto text = [&user](const char *key, QString &field) {
                    const QJsonValue value = user.value(QLatin1String(key));
                    if (value.isString())
                        field = value.toString();
                };
                text("id", info->m_strUserId);
                text("globalId", info->m_strGlobalId);
                text("access_token", info->m_strAccessToken);
                text("iconUrl", info->m_strIconUrl);
                text("refresh_token", info->m_strRefreshToken);
                kaccount::readCommon(user, info);
                info->m_nAccountType = kaccount::accountKind(info->m_strTenantType);
            }
            continue;
        }
        if (!element.isArray())
            continue;
        QList<QPair<QString, QString>> projects;
        for (const QJsonValue &entry : element.toArray()) {
            if (!entry.isObject())
                continue;
            const QJsonObject project = entry.toObject();
            projects << qMakePair(kwebreq::text(project, QStringLiteral("id")),
                                  kwebreq::text(project, QStringLiteral("name")));
        }
        if (g_pCurCalProj)
            g_pCurCalProj->m_lstProjectLists << projects;
    }
    Q_EMIT sig_loginStatus(true, 0);
    end();
}

// ---- KGetLoginToken ----

KGetLoginToken::KGetLoginToken(QObject *parent)
    : QObject(parent)
{
    kcentre::relay(this, SIGNAL(sig_loginToken(QString, int)), SLOT(slot_loginToken(QString, int)));
}

KGetLoginToken::~KGetLoginToken() = default;

void KGetLoginToken::getLoginToken(int nType)
{
    m_nType = nType;
    getLoginTokens();
}

void KGetLoginToken::getLoginTokens()
{
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    const QByteArray body = "token=" + QUrl::toPercentEncoding(g_pUserInfo->m_strAccessToken);
    m_pReply = kwebreq::post(m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("login!logintokenid.do?")),
                             body, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KGetLoginToken::slot_getLoginToken);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &KGetLoginToken::slot_error);
}

void KGetLoginToken::getLoginTokensSCC()
{
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    // The access token travels in a header, never in an address.
    QNetworkRequest request = kwebreq::request(g_strgetLoginToken);
    request.setRawHeader("Authorization", "Bearer " + g_pUserInfo->m_strAccessToken.toUtf8());
    m_pReply = kwebreq::get(m_pManager, request, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KGetLoginToken::slot_getLoginTokenSCC);
}

void KGetLoginToken::slot_error(QNetworkReply::NetworkError)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply) {
        disconnect(reply, &QNetworkReply::finished, this, &KGetLoginToken::slot_getLoginToken);
        reply->deleteLater();
    }
}

void KGetLoginToken::slot_getLoginTokenSCC()
{
    slot_getLoginToken();
}

void KGetLoginToken::slot_getLoginToken()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const kwebreq::Reply read = kwebreq::read(reply);
    reply->deleteLater();
    evaluate(read);
}

void KGetLoginToken::evaluate(const kwebreq::Reply &reply)
{
    if (!reply.isReply || reply.transportFailure() || reply.isEmpty())
        return;
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isObject())
        return;
    const QVariantMap map = document.object().toVariantMap();
    // An object without keys has no token id.
    if (map.isEmpty())
        return;
    m_strToken = map.first().toString();
    Q_EMIT sig_loginToken(m_strToken, m_nType);
}

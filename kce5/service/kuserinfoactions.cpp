/*
 * Sends the login's follow-up requests through kwebreq and stores what they bring in g_pUserInfo,
 * which the steps share. KGetLoadUserInfo reads the account's record, keeps its raw text and hands
 * that text to a KGetUserInfoNet it creates, whose sig_loginSuccess it forwards as its own result.
 * The login location and the avatar are separate actions that end with deleteLater on themselves.
 * The evaluate methods take a plain Reply, so they work on an answer without knowing how it was
 * fetched.
 */
#include "service/kuserinfoactions.h"

#include "service/kaccountfields.h"
#include "service/kcentrerelay.h"
#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

namespace {

// 5 << 20 is 5,242,880 bytes. The limit is applied while the avatar downloads and once more when
// it has finished.
const qint64 kMaxAvatarBytes = qint64(5) << 20;

// Carries the token handed to the action, where the client login goes through kglobal::addBearer
// instead.
QNetworkRequest accountRequest(const QString &address, const QString &token)
{
    QNetworkRequest request = kwebreq::request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    return request;
}

} // namespace

// ---- KGetLoadUserInfo ----

KGetLoadUserInfo::KGetLoadUserInfo(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

KGetLoadUserInfo::~KGetLoadUserInfo() = default;

int KGetLoadUserInfo::onStart()
{
    const QString address = kce5settings::accountServiceUrl() + QStringLiteral("/account/userinfo");
    // Passing this as the owner ties the request to the action: if the action is destroyed first,
    // kwebreq::arm disconnects it and aborts the reply.
    m_pReply = kwebreq::get(m_pManager, accountRequest(address, m_strToken), this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetLoadUserInfo::onReplyFinished()
{
    // sender() is null when the method is not reached through a signal; the stored reply is used
    // then.
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        reply = m_pReply;
    // The answer is copied out of the reply before the reply is given up. deleteLater is needed
    // because its finished signal may still be running.
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    evaluate(read);
}

void KGetLoadUserInfo::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure()) {
        m_nStatus = 2;
        Q_EMIT sig_loginSuccess(false);
        return;
    }
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    // Kept before the parse result is checked, so this text is replaced even when the login then
    // fails. It is the plain form, without the percent-encoding that KGetUserInfoNet::onStart
    // applies.
    g_pUserInfo->m_strAccountInfo = QStringLiteral("content=") + QString::fromUtf8(reply.body);
    if (!ok || !document.isObject()) {
        m_nStatus = 2;
        Q_EMIT sig_loginSuccess(false);
        return;
    }
    const QJsonObject object = document.object();
    g_pUserInfo->m_strGlobalId = kwebreq::text(object, QStringLiteral("globalId"));
    g_pUserInfo->m_strUserId = kwebreq::text(object, QStringLiteral("strId"));
    // A missing or shorter array is no error: with three entries at(3) is undefined, the test
    // below fails and the earlier icon address stays.
    const QJsonValue avatar = object.value(QStringLiteral("avatarPath")).toArray().at(3);
    if (avatar.isString() && !avatar.toString().isEmpty())
        g_pUserInfo->m_strIconUrl = avatar.toString();
    m_nStatus = 1;
    // Created without a parent, so the finished connection below is what frees it. Success is not
    // signalled here, since the login counts as done when the client login has answered.
    m_pUserInfoNet = new KGetUserInfoNet(m_pManager, nullptr);
    // The record goes on as the form value it is; its text is encoded on the way.
    m_pUserInfoNet->setUserInfoNetSSO(QString::fromUtf8(reply.body));
    connect(m_pUserInfoNet, &KGetUserInfoNet::sig_loginSuccess, this, &KGetLoadUserInfo::sig_loginSuccess);
    connect(m_pUserInfoNet, &KActionBase::finished, m_pUserInfoNet, &QObject::deleteLater);
    // Without a manager no request can be sent: the record is evaluated, the second step is
    // dropped and no login signal follows.
    if (m_pManager) {
        m_pUserInfoNet->onStart();
    } else {
        delete m_pUserInfoNet;
        m_pUserInfoNet = nullptr;
    }
}

// ---- KGetUserInfoNet ----

KGetUserInfoNet::KGetUserInfoNet(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

// A record {"a":1} goes out as content=%7B%22a%22%3A1%7D. Sent raw, an & inside a name would end
// the form field early.
int KGetUserInfoNet::onStart()
{
    // "content=" and the record, the record percent-encoded so the form gives it back whole.
    const QByteArray body = "content=" + QUrl::toPercentEncoding(m_strContent);
    // The account's profile is answered to the account's own token alone.
    QNetworkRequest request = kwebreq::request(g_strServerUrl + QStringLiteral("login!clientLogin.do"));
    kglobal::addBearer(request);
    m_pReply = kwebreq::post(m_pManager, request, body, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetUserInfoNet::onReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        reply = m_pReply;
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    evaluate(read);
}

void KGetUserInfoNet::evaluate(const kwebreq::Reply &reply)
{
    // ok stays false when nothing is parsed, so a transport failure, an empty body and unreadable
    // JSON all leave by the same exit.
    bool ok = false;
    const QJsonDocument document =
        reply.transportFailure() || reply.isEmpty() ? QJsonDocument() : kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isObject()) {
        m_nStatus = 2;
        Q_EMIT sig_loginSuccess(false);
        return;
    }
    kaccount::readCommon(document.object(), g_pUserInfo);
    // The kind is worked out from m_strTenantType as it stands after readCommon, so the two calls
    // keep this order.
    g_pUserInfo->m_nAccountType = kaccount::accountKind(g_pUserInfo->m_strTenantType);
    m_nStatus = 1;
    Q_EMIT sig_loginSuccess(true);
    doUserLoginSource(QStringLiteral("yun_c"));
}

// ---- KSetUserLocation ----

KSetUserLocation::KSetUserLocation(QNetworkAccessManager *manager, QObject *)
    : KActionBase(manager, nullptr)
{
}

QNetworkRequest KSetUserLocation::makeRequest(const QString &address) const
{
    return accountRequest(address, m_strToken);
}

// Two requests run in turn: the registered location is deleted, then slot_addUserLocation posts a
// new one. finished also comes after an error, so a failed deletion does not stop the
// registration.
int KSetUserLocation::onStart()
{
    m_pReply = kwebreq::deleteResource(m_pManager, makeRequest(g_strdelUserAuthorizedLocationURL), this);
    connect(m_pReply, &QNetworkReply::finished, this, &KSetUserLocation::slot_addUserLocation);
    return 0;
}

void KSetUserLocation::slot_addUserLocation()
{
    // The same value is stored and sent, so the session's record matches what the service is asked
    // to register. It is stored before the service has answered.
    g_pUserInfo->m_strLoginLocation = setUuid();
    const QString address =
        g_strUserAuthorizedLocationURL + QStringLiteral("?location=") + kwebreq::encode(g_pUserInfo->m_strLoginLocation);
    // m_pReply is about to point to the second request, so the first reply is released here.
    if (m_pReply)
        m_pReply->deleteLater();
    m_pReply = kwebreq::post(m_pManager, makeRequest(address), QByteArray(), this);
    // The registration is not evaluated; the action goes once it has been answered.
    connect(m_pReply, &QNetworkReply::finished, this, &KSetUserLocation::onReplyFinished);
}

// Ends the action whatever the answer was, so whoever started it must not use the pointer
// afterwards.
void KSetUserLocation::onReplyFinished()
{
    if (m_pReply)
        m_pReply->deleteLater();
    deleteLater();
}

// ---- KMXUserIcon ----

KMXUserIcon::KMXUserIcon(QNetworkAccessManager *manager, QObject *)
    : KActionBase(manager, nullptr)
{
}

int KMXUserIcon::onStart()
{
    const QUrl url(m_strUrl, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // The address comes from a server reply: only web addresses are fetched.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Ends without a signal. deleteLater keeps the object valid until the caller of onStart
        // has returned.
        deleteLater();
        return 0;
    }
    QNetworkRequest request = kwebreq::request(m_strUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // The scheme test above covers this one address, so a redirect to another is not followed.
    request.setMaximumRedirectsAllowed(0);
    m_pReply = kwebreq::get(m_pManager, request, this);
    QNetworkReply *reply = m_pReply;
    // total is -1 while the length is unknown, so the bytes received are tested too. The abort
    // ends in finished with an error, and evaluate then leaves the icon file as it is.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if ((received > kMaxAvatarBytes || total > kMaxAvatarBytes) && reply->isRunning())
            reply->abort();
    });
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

// Fills the Reply by hand instead of calling kwebreq::read, so a 401 from the picture's host is
// not reported as a refused session credential.
void KMXUserIcon::onReplyFinished()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        reply = m_pReply;
    kwebreq::Reply read;
    if (reply) {
        read.isReply = true;
        read.error = reply->error();
        // A small transfer may be complete before any progress is seen. With 5,242,881 bytes
        // waiting, the reply is turned into an error and its body is not read.
        if (read.error == QNetworkReply::NoError && reply->bytesAvailable() > kMaxAvatarBytes)
            read.error = QNetworkReply::OperationCanceledError;
        if (read.error == QNetworkReply::NoError)
            read.body = reply->readAll();
        reply->deleteLater();
    }
    evaluate(read);
    deleteLater();
}

void KMXUserIcon::evaluate(const kwebreq::Reply &reply)
{
    // Only the network error counts here, not the status.
    if (!reply.isReply || reply.error != QNetworkReply::NoError)
        return;
    const QString path = kce5settings::userIconFile();
    // QImage::save does not create folders, so the directory has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage photo;
    if (photo.loadFromData(reply.body))
        photo.save(path, "PNG");
    // roundImage loads from the path, which is why the photo is saved first. The 52 by 52 result
    // then replaces it in the same file.
    getRoundQImage(path, QSize(52, 52)).save(path, "PNG");
    Q_EMIT sig_loadUserIcon();
}

// Shows the photo through the transparent part of the mask. SourceOut keeps the photo where the
// mask was clear and drops it where the mask was opaque; DestinationOver then puts the mask back
// under it. At mask alpha 0 the photo stays whole, at 255 the mask alone is seen, and between them
// the two blend into a smooth edge. The photo is stretched to size without keeping its
// proportions.
QImage KMXUserIcon::roundImage(const QString &path, QSize size)
{
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    const QImage photo = QImage(path).scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage mask(QStringLiteral(":/images/Resources/range.png"));
    QPainter painter(&result);
    // A new QImage holds undefined pixels. Source mode overwrites them with transparency, which
    // SourceOver would leave untouched.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(result.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOut);
    painter.drawImage(0, 0, photo);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.end();
    return result;
}

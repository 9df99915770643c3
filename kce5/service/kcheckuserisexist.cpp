/*
 * Asks the account service whether the stored login location is still authorised and turns the
 * answer into one flag. onStart settles the matter at once when no location is stored; otherwise
 * it sends a request whose reply reaches evaluate through onReplyFinished. Both ways end in
 * onNotity, which tells the observers first and then, on a refusal, clears the login flag and
 * signals it.
 */
#include "service/kcheckuserisexist.h"

#include "service/kservicesettings.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QNetworkRequest>

KCheckUserIsExist::KCheckUserIsExist(QNetworkAccessManager *manager, QObject *)
    : KActionBase(manager, nullptr)
{
}

int KCheckUserIsExist::onStart()
{
    const QString location = g_pUserInfo->m_strLoginLocation;
    if (location.isEmpty()) {
        m_bContinue = true;
        onNotity();
        // Answered without a request: no finished signal will free it.
        deleteLater();
        return 0;
    }
    const QString address = kce5settings::accountServiceUrl() + QStringLiteral("/authorizing/authLocation?location=")
                            + kwebreq::encode(location);
    QNetworkRequest request = kwebreq::request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Authorization", "Bearer " + g_pUserInfo->m_strAccessToken.toLatin1());
    m_pReply = kwebreq::get(m_pManager, request, this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KCheckUserIsExist::onReplyFinished()
{
    // sender() is null outside a signal's delivery; the reply kept by onStart then stands in.
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        reply = m_pReply;
    const kwebreq::Reply read = kwebreq::read(reply);
    if (reply)
        reply->deleteLater();
    evaluate(read);
}

void KCheckUserIsExist::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure()) {
        // A failing account service never blocks work.
        m_bContinue = true;
        Q_EMIT sig_popOpenActionError(14);
    } else {
        // Only the exact body [] refuses; an empty body lets the user go on.
        m_bContinue = QString::fromUtf8(reply.body) != QLatin1String("[]");
    }
    onNotity();
}

void KCheckUserIsExist::onNotity()
{
    for (IStatusCheckerObserver *observer : qAsConst(m_lstCheckObservers))
        observer->onCheckStatus(m_bContinue, m_nType);
    if (m_bContinue)
        return;
    // Cleared before the signals, so slots that run at once already see the login as ended.
    g_pUserInfo->m_bLoginSuccess = false;
    Q_EMIT sig_loadUserIcon();
    Q_EMIT sig_loginPlaceOther(m_nType);
}

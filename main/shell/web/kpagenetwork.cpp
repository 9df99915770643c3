/*
 * Prepares the requests of web pages before Qt sends them and watches the answers for a refused
 * credential. createRequest() works on a copy: it fills in a missing time-out, lets
 * addAccountCredential() decide on the header, then checks the reply at once or when its headers
 * arrive. The login state is read from g_pUserInfo for each request, so a login or logout counts
 * from the next request on.
 */
#include "kpagenetwork.h"

#include "kpagecommand.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace kshellweb {

void addAccountCredential(QNetworkRequest &request)
{
    const KUserInfo *user = g_pUserInfo;
    if (!user || !user->m_bLoginSuccess || user->m_strAccessToken.isEmpty()
        || request.hasRawHeader("Authorization") || !isConfiguredHost(request.url()))
        return;
    request.setRawHeader("Authorization", "Bearer " + user->m_strAccessToken.toUtf8());
}

KPageNetwork::KPageNetwork(QObject *parent, std::function<void(QNetworkReply *)> refused)
    : QNetworkAccessManager(parent), m_timeoutMs(requestTimeoutMs()), m_refused(std::move(refused))
{
}

QNetworkReply *KPageNetwork::createRequest(Operation op, const QNetworkRequest &original, QIODevice *outgoingData)
{
    QNetworkRequest request(original);
    if (request.transferTimeout() <= 0)
        request.setTransferTimeout(m_timeoutMs);
    addAccountCredential(request);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    const auto check = [this, reply] {
        if (m_refused && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 401
            && !reply->property("kmxRefusedTold").toBool()) {
            // Set before the callback runs: metaDataChanged can come more than once for a reply,
            // and the mark keeps it from being told twice.
            reply->setProperty("kmxRefusedTold", true);
            m_refused(reply);
        }
    };
    // A page's synchronous request has its answer before it is handed back.
    if (reply->isFinished())
        check();
    else
        connect(reply, &QNetworkReply::metaDataChanged, this, check);
    return reply;
}

} // namespace kshellweb

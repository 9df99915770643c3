// The one road of a refused credential: whichever request met it, the message centre hears it
// once. And the session's number, by which a job knows that the session it was started in ended.
#include "kglobalfuncs.h"
#include "kglobalrecords.h"
#include "kglobalvars.h"

#include <QMetaObject>
#include <QNetworkRequest>
#include <QObject>

#include <atomic>

namespace kglobal {

namespace {

std::atomic<bool> &refused()
{
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<quint64> &session()
{
    static std::atomic<quint64> number{1};
    return number;
}

} // namespace

void reportRefusedCredential()
{
    QObject *centre = noticeBoardObject();
    if (!centre || refused().exchange(true))
        return;
    QMetaObject::invokeMethod(centre, "sig_loginExpired", Qt::QueuedConnection);
}

bool credentialRefused()
{
    return refused().load();
}

void clearRefusedCredential()
{
    refused().store(false);
}

KJobAccount jobAccount()
{
    KJobAccount account;
    if (const KUserInfo *user = g_pUserInfo) {
        account.tenantId = user->m_strTenantId;
        account.accessToken = user->m_strAccessToken;
        account.autoSave = user->m_bAutoSave;
    }
    account.session = session().load();
    return account;
}

quint64 sessionNumber()
{
    return session().load();
}

void endSession()
{
    session().fetch_add(1);
}

bool sessionGoesOn(const KJobAccount &account)
{
    return account.session == 0 || account.session == session().load();
}

void addBearer(QNetworkRequest &request, const KJobAccount &account)
{
    if (!account.accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + account.accessToken.toUtf8());
}

void addBearer(QNetworkRequest &request)
{
    addBearer(request, jobAccount());
}

} // namespace kglobal

/*
 * Runs the server side examination of a project as separate GET requests, each made by an object
 * of its own. The three job classes look up their job by uuid in g_pMapThreadData, send their
 * request from the constructor, write what they learn into the job's data and report through
 * signals relayed to the message centre. Their slots filter the reply, evaluate interprets it, and
 * done lets the object go. KStartCheck reports failures as errors, while the other two log a
 * failed reply and still give their closing signal. KKCEExamine starts the same examination from a
 * comparison's data source and ignores the answer.
 */
#include "service/kexamination.h"

#include "compare/kcomparedatasource.h"
#include "service/kcentrerelay.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonObject>
#include <QNetworkAccessManager>

namespace {

void logLine(const QString &line)
{
    writeTxtFile(g_strLogPathFileName, QStringList{line});
}

// Null both before the map exists and for an unknown uuid. The map keeps ownership of nothing
// here: callers get the plain pointer and hold it until their reply arrives, so the job's data
// must outlive the request.
KThreadData *threadData(const QString &uuid)
{
    return g_pMapThreadData ? g_pMapThreadData->value(uuid, nullptr) : nullptr;
}

// The account of the job: the one it was started under; none without its data.
KJobAccount accountOf(const KThreadData *data)
{
    return data ? data->account : KJobAccount();
}

// Shared by KStartCheck and KKCEExamine, which differ in where the project id and the tenant come
// from.
QString startAddress(const QString &refCodeCategory, const QString &categoryId, const QString &projectId,
                     const QString &tenant)
{
    return kwebreq::url(g_strServerUrl, QStringLiteral("mci/mci-examine!startExamine.do"),
                        {{QStringLiteral("refcodecategory"), refCodeCategory},
                         {QStringLiteral("cciprojcategoryid"), categoryId},
                         {QStringLiteral("mcisingleprojid"), projectId},
                         {QStringLiteral("tenantid"), tenant}});
}

// The request must declare both signals. Qt compares normalised signatures, so a signal declared
// with const QString & still matches the QString written here. sig_error changes its name on the
// way and arrives at the centre as sig_popOpenKCE5FileError.
void relayJobSignals(QObject *request)
{
    kcentre::relay(request, SIGNAL(sig_sendCalStepNum(QString, int, int)), SIGNAL(sig_sendCalStepNum(QString, int, int)));
    kcentre::relay(request, SIGNAL(sig_error(QString, QString, int)),
                   SIGNAL(sig_popOpenKCE5FileError(QString, QString, int)));
}

const char *const kLinkError = "服务器连接错误";
const char *const kCheckFailed = "计算结果审核失败";

} // namespace

// ---- KStartCheck ----

KStartCheck::KStartCheck(const QString &uuid, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    // Relayed first, because startCheck can emit sig_error before the constructor returns, when no
    // caller has had a chance to connect. It can also have called done by then, so a caller
    // without a parent for it should not keep the pointer.
    relay();
    startCheck();
}

// Binds the job's data but relays nothing and leaves m_account at its default, so evaluate's
// signals reach only what the caller connects.
KStartCheck::KStartCheck(const QString &uuid, kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    m_pThreadData = threadData(uuid);
    m_pMatchResult = m_pThreadData ? m_pThreadData->matchResult : nullptr;
}

KStartCheck::~KStartCheck() = default;

// sig_updateWebView is not relayed here: its target at the centre depends on the project type,
// which startCheck knows only after the lookup.
void KStartCheck::relay()
{
    relayJobSignals(this);
}

// With a parent the object stays until the parent goes. Without one the deletion waits for the
// event loop, so this may be called from inside a slot or the constructor.
void KStartCheck::done()
{
    if (!parent())
        deleteLater();
}

void KStartCheck::startCheck()
{
    m_pThreadData = threadData(m_strUUID);
    m_pMatchResult = m_pThreadData ? m_pThreadData->matchResult : nullptr;
    m_account = accountOf(m_pThreadData);
    // The session the job was started in has ended: nothing more is asked or told.
    if (!m_pMatchResult || !kglobal::sessionGoesOn(m_account)) {
        done();
        return;
    }
    // A norm calculation shows the result page, a bill calculation loads the start-up data.
    if (m_pMatchResult->projecttype != 0)
        kcentre::relay(this, SIGNAL(sig_updateWebView(QString)), SIGNAL(sig_updateWebView(QString)));
    else
        kcentre::relay(this, SIGNAL(sig_updateWebView(QString)), SIGNAL(sig_startupLoadData(QString)));

    const QString tenant = m_account.tenantId;
    // The two category codes and the tenant are required parts of the query. If one is empty the
    // job is told with code 10 and no request is made.
    if (m_pMatchResult->categorycode1.isEmpty() || m_pMatchResult->categorycode2.isEmpty() || tenant.isEmpty()) {
        Q_EMIT sig_error(m_strUUID, QStringLiteral("数据结构中没有数据"), 10);
        logLine(QStringLiteral("KStartCheck::startCheck isEmpty eCheckError."));
        done();
        return;
    }
    m_pManager = new QNetworkAccessManager(this);
    const QString address =
        startAddress(m_pMatchResult->categorycode1, m_pMatchResult->categorycode2, m_pMatchResult->mcisingleprojid, tenant);
    QNetworkReply *reply = kwebreq::get(m_pManager, kwebreq::request(address, m_account), this);
    connect(reply, &QNetworkReply::finished, this, &KStartCheck::slot_checkResult);
    connect(reply, &QNetworkReply::errorOccurred, this, &KStartCheck::slot_error);
}

// Neither frees the reply nor calls done: finished is still connected, and slot_checkResult does
// both. The flag set here keeps evaluate from giving the link error twice for one failure.
void KStartCheck::slot_error(QNetworkReply::NetworkError)
{
    if (m_bErrorTold || kwebreq::tellsNothing(sender(), m_account))
        return;
    m_bErrorTold = true;
    Q_EMIT sig_error(m_strUUID, QString::fromUtf8(kLinkError), 12);
    logLine(QStringLiteral("KStartCheck::slot_error Error."));
}

void KStartCheck::slot_checkResult()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const kwebreq::Reply read = kwebreq::read(reply);
    reply->deleteLater();
    if (!kwebreq::tellsNothing(read, m_account))
        evaluate(read);
    // Reached also when the answer was held back, so an ended session does not leave the object
    // behind.
    done();
}

// Gives one outcome for each real reply: sig_error with 12 for the link, sig_error with 10 for an
// empty, unreadable or refused answer, or progress followed by sig_updateWebView. A Reply that is
// no reply gives nothing.
void KStartCheck::evaluate(const kwebreq::Reply &reply)
{
    if (!reply.isReply)
        return;
    if (reply.transportFailure()) {
        // A status other than 200 without a network error is a failure too.
        if (!m_bErrorTold) {
            m_bErrorTold = true;
            Q_EMIT sig_error(m_strUUID, QString::fromUtf8(kLinkError), 12);
        }
        logLine(QStringLiteral("KStartCheck::slot_error eLinkError."));
        return;
    }
    if (reply.isEmpty()) {
        Q_EMIT sig_error(m_strUUID, QStringLiteral("服务器异常，未得到返回值"), 10);
        logLine(QStringLiteral("KStartCheck::slot_checkResult isEmpty eCheckError."));
        return;
    }
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (ok && kwebreq::isSuccess(document)) {
        // Type 1 is finished at 100 percent. Other types, and a missing match result counted as 0,
        // stop at 90, which leaves room for the 97 of KGetProblemTerm and the 100 of
        // KGetExaminationScore in the same step 3.
        const int kind = m_pMatchResult ? m_pMatchResult->projecttype : 0;
        Q_EMIT sig_sendCalStepNum(m_strUUID, 3, kind == 1 ? 100 : 90);
        Q_EMIT sig_updateWebView(m_strUUID);
        logLine(QStringLiteral("KStartCheck::slot_checkResult success."));
        return;
    }
    // Also a reply that does not parse: the job would otherwise wait for a page that never comes.
    Q_EMIT sig_error(m_strUUID, QString::fromUtf8(kCheckFailed), 10);
    logLine(QStringLiteral("KStartCheck::slot_checkResult eCheckError Error."));
}

// ---- KGetProblemTerm ----

KGetProblemTerm::KGetProblemTerm(const QString &uuid, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    // The relays must stand before the request starts, since missing job data is reported from
    // within this constructor.
    relay();
    GetProblemTerm();
}

KGetProblemTerm::KGetProblemTerm(const QString &uuid, kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    m_pThreadData = threadData(uuid);
}

KGetProblemTerm::~KGetProblemTerm() = default;

void KGetProblemTerm::relay()
{
    relayJobSignals(this);
    kcentre::relay(this, SIGNAL(sig_getCheckDatas(QString)), SIGNAL(sig_getCheckDatas(QString)));
}

void KGetProblemTerm::done()
{
    if (!parent())
        deleteLater();
}

// Missing job data or a missing match result is told as an error with code 10. An empty tenant or
// an ended session closes the request silently, without sig_getCheckDatas.
void KGetProblemTerm::GetProblemTerm()
{
    m_pThreadData = threadData(m_strUUID);
    if (!m_pThreadData) {
        Q_EMIT sig_error(m_strUUID, QStringLiteral("KThreadData数据结构中没有数据"), 10);
        logLine(QStringLiteral("KGetProblemTerm::GetProblemTerm no thread data."));
        done();
        return;
    }
    KMatchResult *match = m_pThreadData->matchResult;
    if (!match) {
        Q_EMIT sig_error(m_strUUID, QStringLiteral("KMatchResult数据结构中没有数据"), 10);
        logLine(QStringLiteral("KGetProblemTerm::GetProblemTerm no match result."));
        done();
        return;
    }
    // Copied from the job rather than read at reply time, so the later checks concern the session
    // the job was started in.
    m_account = m_pThreadData->account;
    const QString tenant = m_account.tenantId;
    if (tenant.isEmpty() || !kglobal::sessionGoesOn(m_account)) {
        done();
        return;
    }
    m_pManager = new QNetworkAccessManager(this);
    const QString address = kwebreq::url(g_strServerUrl, QStringLiteral("mci/mci-review!qpCheckStep1.do"),
                                         {{QStringLiteral("tenantid"), tenant},
                                          {QStringLiteral("mcisingleprojid"), match->mcisingleprojid}});
    m_pReply = kwebreq::get(m_pManager, kwebreq::request(address, m_account), this);
    connect(m_pReply, &QNetworkReply::finished, this, &KGetProblemTerm::slot_GetProblemTerm);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &KGetProblemTerm::slot_error);
}

void KGetProblemTerm::slot_error(QNetworkReply::NetworkError)
{
    if (m_pReply) {
        // finished would otherwise run slot_GetProblemTerm as well, giving sig_getCheckDatas and
        // done a second time.
        disconnect(m_pReply, &QNetworkReply::finished, this, &KGetProblemTerm::slot_GetProblemTerm);
        m_pReply->deleteLater();
        m_pReply = nullptr;
    }
    logLine(QStringLiteral("KGetProblemTerm::slot_error eLinkError."));
    // A link failure still gives the closing signal, so the job goes on without a problem count.
    // sender() is still usable here because deleteLater only schedules the deletion.
    if (!kwebreq::tellsNothing(sender(), m_account))
        Q_EMIT sig_getCheckDatas(m_strUUID);
    done();
}

void KGetProblemTerm::slot_GetProblemTerm()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    // Without a reply as sender, an empty Reply goes through the same test, and the last branch
    // gives the closing signal in place of evaluate.
    const kwebreq::Reply read = reply ? kwebreq::read(reply) : kwebreq::Reply();
    if (reply) {
        reply->deleteLater();
        m_pReply = nullptr;
    }
    if (kwebreq::tellsNothing(read, m_account)) {
    } else if (reply) {
        evaluate(read);
    } else {
        Q_EMIT sig_getCheckDatas(m_strUUID);
    }
    done();
}

// Every path ends in the one sig_getCheckDatas at the bottom; failures are only logged and leave
// problemCount as it was. On success the count is stored before any signal, so a slot that runs at
// once reads the new value.
void KGetProblemTerm::evaluate(const kwebreq::Reply &reply)
{
    if (!reply.isReply) {
    } else if (reply.transportFailure()) {
        logLine(QStringLiteral("KGetProblemTerm::slot_GetProblemTerm eLinkError."));
    } else if (reply.isEmpty()) {
        logLine(QStringLiteral("KGetProblemTerm::slot_GetProblemTerm isEmpty."));
    } else {
        bool ok = false;
        const QJsonDocument document = kwebreq::parse(reply.body, &ok);
        if (ok && document.isObject()) {
            if (kwebreq::isSuccess(document)) {
                if (m_pThreadData)
                    m_pThreadData->problemCount = kwebreq::integer(document.object(), QStringLiteral("nums"));
                Q_EMIT sig_sendCalStepNum(m_strUUID, 3, 97);
                logLine(QStringLiteral("KGetProblemTerm::slot_GetProblemTerm success."));
            } else {
                logLine(QStringLiteral("KGetProblemTerm::slot_GetProblemTerm failed."));
            }
        }
    }
    Q_EMIT sig_getCheckDatas(m_strUUID);
}

// ---- KGetExaminationScore ----

KGetExaminationScore::KGetExaminationScore(const QString &uuid, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    relay();
    GetExaminationScore();
}

KGetExaminationScore::KGetExaminationScore(const QString &uuid, kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
    , m_strUUID(uuid)
{
    m_pThreadData = threadData(uuid);
}

KGetExaminationScore::~KGetExaminationScore() = default;

// Here sig_updateWebView keeps its name at the centre for every project type, unlike in
// KStartCheck.
void KGetExaminationScore::relay()
{
    relayJobSignals(this);
    kcentre::relay(this, SIGNAL(sig_updateWebView(QString)), SIGNAL(sig_updateWebView(QString)));
}

void KGetExaminationScore::done()
{
    if (!parent())
        deleteLater();
}

// Missing data, a missing match result and an ended session all end silently: no error and no
// sig_updateWebView.
void KGetExaminationScore::GetExaminationScore()
{
    m_pThreadData = threadData(m_strUUID);
    m_account = accountOf(m_pThreadData);
    if (!m_pThreadData || !m_pThreadData->matchResult || !kglobal::sessionGoesOn(m_account)) {
        done();
        return;
    }
    m_pManager = new QNetworkAccessManager(this);
    const QString address =
        kwebreq::url(g_strServerUrl, QStringLiteral("mci/userbq!check.do"),
                     {{QStringLiteral("mcisingleprojid"), m_pThreadData->matchResult->mcisingleprojid}});
    m_pReply = kwebreq::get(m_pManager, kwebreq::request(address, m_account), this);
    connect(m_pReply, &QNetworkReply::finished, this, &KGetExaminationScore::slot_GetExaminationScore);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &KGetExaminationScore::slot_error);
}

void KGetExaminationScore::slot_error(QNetworkReply::NetworkError)
{
    if (m_pReply) {
        // This slot closes the request itself, so the finished handler must not run after it and
        // update the page again.
        disconnect(m_pReply, &QNetworkReply::finished, this, &KGetExaminationScore::slot_GetExaminationScore);
        m_pReply->deleteLater();
        m_pReply = nullptr;
    }
    if (!kwebreq::tellsNothing(sender(), m_account))
        Q_EMIT sig_updateWebView(m_strUUID);
    logLine(QStringLiteral("KGetExaminationScore::slot_error eLinkError."));
    done();
}

void KGetExaminationScore::slot_GetExaminationScore()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    const kwebreq::Reply read = reply ? kwebreq::read(reply) : kwebreq::Reply();
    if (reply) {
        reply->deleteLater();
        m_pReply = nullptr;
    }
    if (kwebreq::tellsNothing(read, m_account)) {
    } else if (reply) {
        evaluate(read);
    } else {
        Q_EMIT sig_updateWebView(m_strUUID);
    }
    done();
}

// The page is updated whatever the reply was. Only a body that parses to a JSON object changes
// checkScore and moves the progress to 100, and both happen before the page signal.
void KGetExaminationScore::evaluate(const kwebreq::Reply &reply)
{
    if (reply.isReply && reply.transportFailure()) {
        logLine(QStringLiteral("KGetExaminationScore::slot_error eLinkError."));
    } else if (reply.isReply) {
        if (reply.isEmpty())
            logLine(QStringLiteral("KGetExaminationScore::slot_GetExaminationScore isEmpty."));
        bool ok = false;
        const QJsonDocument document = kwebreq::parse(reply.body, &ok);
        if (ok && document.isObject()) {
            if (m_pThreadData)
                m_pThreadData->checkScore = kwebreq::integer(document.object(), QStringLiteral("score"));
            Q_EMIT sig_sendCalStepNum(m_strUUID, 3, 100);
            logLine(QStringLiteral("KGetExaminationScore::slot_GetExaminationScore success."));
        }
    }
    Q_EMIT sig_updateWebView(m_strUUID);
}

// ---- KKCEExamine ----

KKCEExamine::KKCEExamine(QNetworkAccessManager *manager, KCompareDataSource *source, QObject *parent)
    : KActionBase(manager, parent)
    , m_pDataSource(source)
{
}

int KKCEExamine::onStart()
{
    KMatchResult *match = m_pDataSource ? m_pDataSource->getMatchResult() : nullptr;
    if (!match || !m_pManager) {
        // With no request there will be no reply to end the action, so its end is signalled here.
        Q_EMIT finished(m_nStatus);
        return 0;
    }
    // An action of the GUI thread: the account logged in now.
    const QString address = startAddress(match->categorycode1, match->categorycode2, m_pDataSource->getProjID(),
                                         g_pUserInfo ? g_pUserInfo->m_strTenantId : QString());
    // Built without a job account, unlike the requests above, since no job stands behind this
    // action.
    m_pReply = kwebreq::get(m_pManager, kwebreq::request(address), this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KKCEExamine::onReplyFinished()
{
    // The answer is not used; the reply goes with the action.
    if (m_pReply)
        m_pReply->deleteLater();
}

/*
 * Sends a comparison of at least two projects to the server and hands back the address of its
 * result page. KDoCompareWhole keeps the comparison's data, makes a fresh KCompareResult for each
 * start that passes the count check, and passes the outcome on with the comparison's id.
 * KCompareResult posts the form; its reply slots and evaluate decide between success and an error
 * code. SetCompare has to come before StartCompare, since an empty project list is refused.
 */
#include "service/kcompareregistration.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QJsonObject>
#include <QNetworkAccessManager>

// ---- KDoCompareWhole ----

KDoCompareWhole::KDoCompareWhole()
    : QObject(nullptr)
{
}

KDoCompareWhole::~KDoCompareWhole()
{
    // The request is made without a parent, so it has to be freed here.
    delete m_pRequest;
}

void KDoCompareWhole::SetCompare(const QString &strCompareID, const QStringList &projectIds, const KJobAccount &account)
{
    m_strCompareID = strCompareID;
    m_lstProjectIds = projectIds;
    m_account = account;
}

void KDoCompareWhole::StartCompare()
{
    if (m_lstProjectIds.size() < 2) {
        m_strFaultDetail = QStringLiteral("计算成功的工程少于两个");
        Q_EMIT sig_CompareError(m_strCompareID, 18);
        return;
    }
    // A second start drops a request still under way, so its late answer cannot be taken for the
    // new one.
    delete m_pRequest;
    m_pRequest = new KCompareResult(m_strCompareID, m_lstProjectIds, m_account);
    connect(m_pRequest, &KCompareResult::sig_uploadSuccess, this, &KDoCompareWhole::slot_CompareSuccess);
    connect(m_pRequest, &KCompareResult::sig_uploadError, this, &KDoCompareWhole::slot_CompareError);
    m_pRequest->UploadData();
}

void KDoCompareWhole::slot_CompareSuccess(QString strResultURL)
{
    // The request is in the middle of its own signal: it goes once that has returned.
    if (m_pRequest)
        m_pRequest->deleteLater();
    m_pRequest = nullptr;
    Q_EMIT sig_CompareSuccess(m_strCompareID, strResultURL);
}

// Whichever code the request gave, 10, 12 or 19, goes out as 12; what went wrong is told only by
// the fault text. That text is read before the request is let go.
void KDoCompareWhole::slot_CompareError(int)
{
    m_strFaultDetail = m_pRequest ? m_pRequest->faultReason() : QString();
    if (m_pRequest)
        m_pRequest->deleteLater();
    m_pRequest = nullptr;
    Q_EMIT sig_CompareError(m_strCompareID, 12);
}

// ---- KCompareResult ----

KCompareResult::KCompareResult(const QString &strCompareID, const QStringList &projectIds, const KJobAccount &account)
    : QObject(nullptr)
    , m_strCompareID(strCompareID)
    , m_lstProjectIds(projectIds)
    , m_account(account)
{
}

KCompareResult::~KCompareResult() = default;

// Ends without either signal when the account's session is over, so a caller must not count on an
// answer.
void KCompareResult::UploadData()
{
    if (!m_pManager)
        m_pManager = new QNetworkAccessManager(this);
    m_bErrorTold = false;
    // A comparison of a session that has ended registers nothing, under no account.
    if (!kglobal::sessionGoesOn(m_account))
        return;
    // The project ids travel as one field: a1, b2 and c3 become a1_b2_c3.
    const QByteArray body = kwebreq::form({{QStringLiteral("tenantid"), m_account.tenantId},
                                           {QStringLiteral("compareid"), m_strCompareID},
                                           {QStringLiteral("projids"), m_lstProjectIds.join(QLatin1Char('_'))}});
    QNetworkReply *reply = kwebreq::post(
        m_pManager, kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!insertCompareProjids.do?"), m_account), body,
        this);
    connect(reply, &QNetworkReply::finished, this, &KCompareResult::slot_modelReturn);
    connect(reply, &QNetworkReply::errorOccurred, this, &KCompareResult::slot_uploadError);
}

void KCompareResult::slot_uploadError(QNetworkReply::NetworkError)
{
    // finished usually follows errorOccurred; the flag keeps evaluate from reporting the same
    // failure again.
    if (m_bErrorTold || kwebreq::tellsNothing(sender(), m_account))
        return;
    m_bErrorTold = true;
    m_strFault = kwebreq::replyFault(kwebreq::state(sender())).reason;
    Q_EMIT sig_uploadError(12);
}

void KCompareResult::slot_modelReturn()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const kwebreq::Reply read = kwebreq::read(reply);
    reply->deleteLater();
    if (kwebreq::tellsNothing(read, m_account))
        return;
    evaluate(read);
}

void KCompareResult::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure()) {
        // Also a status other than 200 without a network error: the comparison must not wait.
        if (!m_bErrorTold) {
            m_bErrorTold = true;
            m_strFault = kwebreq::replyFault(reply).reason;
            Q_EMIT sig_uploadError(12);
        }
        return;
    }
    // Set before the signals below, because slot_CompareError reads it through faultReason while
    // the signal is being delivered.
    m_strFault = kwebreq::commandFault(reply).reason;
    if (reply.isEmpty()) {
        Q_EMIT sig_uploadError(10);
        return;
    }
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isObject()) {
        Q_EMIT sig_uploadError(19);
        return;
    }
    const QJsonObject object = document.object();
    const QString address = kwebreq::text(object, QStringLiteral("url"));
    // A success without the result page's address leaves nothing to show: it is no success.
    if (kwebreq::isSuccess(document) && !address.isEmpty()) {
        // An address of r/show.do is extended to r/show.do? and then gets tenantid and compareid;
        // one that already ends in a question mark gets no second.
        QString url = g_strServerUrl + address;
        if (!url.endsWith(QLatin1Char('?')))
            url += QLatin1Char('?');
        url += QStringLiteral("tenantid=") + kwebreq::encode(m_account.tenantId) + QStringLiteral("&compareid=")
               + kwebreq::encode(m_strCompareID);
        Q_EMIT sig_uploadSuccess(url);
        return;
    }
    // A success without the address: the service said nothing the user could act on.
    if (m_strFault.isEmpty())
        m_strFault = QStringLiteral("服务没有给出对比结果页的地址");
    // The refusal goes to the log file, not to a file in the program folder.
    writeTxtFile(g_strLogPathFileName,
                 QStringList{QStringLiteral("KCompareResult refused: ") + kwebreq::text(object, QStringLiteral("msg"))});
    Q_EMIT sig_uploadError(19);
}

#include "process/kuploadanalysisdata.h"

#include "service/kwebrequest.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

KUploadAnalysisData::KUploadAnalysisData(QObject *parent) : QObject(parent) {}

KUploadAnalysisData::~KUploadAnalysisData() = default;

void KUploadAnalysisData::uploadData(QJsonDocument document, const KJobAccount &account)
{
    if (!kglobal::sessionGoesOn(account))
        return;
    const QByteArray bytes = zipData(document.toJson(QJsonDocument::Compact));
    QNetworkAccessManager manager;
    // No content type of its own: the body goes out with the client's default form content type.
    const QNetworkRequest request = kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!projRawData.do?"), account);
    QNetworkReply *reply = kwebreq::post(&manager, request, bytes, &manager);
    // Waited for on the caller's thread, bounded by the request's time-out: the analysis that
    // sent it is finished only once every batch is answered, so ending its thread loses none.
    // The thread's end aborts it (kwebreq::abortRequestsOfThisThread), which ends the wait too.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const kwebreq::Reply read = kwebreq::read(reply);
    if (read.transportFailure())
        writeLog(QStringLiteral("projRawData upload failed: error %1, status %2").arg(int(read.error)).arg(read.status));
    delete reply;
}

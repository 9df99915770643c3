#include "process/kuploadanalysisdata.h"

#include "service/kwebrequest.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

KUploadAnalysisData::KUploadAnalysisData(QObject *parent) : QObject(parent) {}

KUploadAnalysisData::~KUploadAnalysisData() = default;

void KUploadAnalysisData::uploadData(QJsonDocument document)
{
    const QByteArray bytes = zipData(document.toJson(QJsonDocument::Compact));
    // The manager outlives this object and is freed with the reply.
    auto *manager = new QNetworkAccessManager;
    QNetworkRequest request = kwebreq::request(g_strServerUrl + QStringLiteral("api/ndb!projRawData.do?"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    QNetworkReply *reply = kwebreq::post(manager, request, bytes, manager);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager] {
        const kwebreq::Reply read = kwebreq::read(reply);
        if (read.transportFailure())
            writeLog(QStringLiteral("projRawData upload failed: error %1, status %2").arg(int(read.error)).arg(read.status));
        reply->deleteLater();
        manager->deleteLater();
    });
}

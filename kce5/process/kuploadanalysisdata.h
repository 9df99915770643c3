#pragma once
// The raw-data upload of a data analysis job: one document posted, zipped, to
// "api/ndb!projRawData.do?". The caller's thread waits for the reply or the request's time-out;
// the request is then freed and a failure logged.
#include "kdokce5file_global.h"

#include "global/kglobalrecords.h"

#include <QJsonDocument>
#include <QObject>

class KDOKCE5FILE_EXPORT KUploadAnalysisData : public QObject {
    Q_OBJECT
public:
    explicit KUploadAnalysisData(QObject *parent = nullptr);
    ~KUploadAnalysisData() override;

    // Posts the document for the account (its token as the request's credential) and returns
    // once it is answered, timed out or aborted; nothing is sent once the account's session has
    // ended.
    void uploadData(QJsonDocument document, const KJobAccount &account = KJobAccount());
};

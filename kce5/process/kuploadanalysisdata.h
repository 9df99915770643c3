#pragma once
// The raw-data upload of a data analysis job: one document posted, zipped, to
// "api/ndb!projRawData.do?". The request lives on the caller's thread until its reply or its
// time-out and is then freed; a failure is logged.
#include "kdokce5file_global.h"

#include <QJsonDocument>
#include <QObject>

class KDOKCE5FILE_EXPORT KUploadAnalysisData : public QObject {
    Q_OBJECT
public:
    explicit KUploadAnalysisData(QObject *parent = nullptr);
    ~KUploadAnalysisData() override;

    // Posts the document; the object may be deleted at once, the request goes on.
    void uploadData(QJsonDocument document);
};

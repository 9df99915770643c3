#pragma once
// The raw-data upload of a data analysis job: one document posted, zipped, to
// "api/ndb!projRawData.do?". The caller's thread waits for the reply or the request's time-out;
// the request is then freed and a failure logged.
#include "kdokce5file_global.h"

#include <QJsonDocument>
#include <QObject>

class KDOKCE5FILE_EXPORT KUploadAnalysisData : public QObject {
    Q_OBJECT
public:
    explicit KUploadAnalysisData(QObject *parent = nullptr);
    ~KUploadAnalysisData() override;

    // Posts the document and returns once it is answered or timed out.
    void uploadData(QJsonDocument document);
};

#pragma once
// The calculation of one pricing file of a comparison job, in the caller's thread: its indices
// from the job data of g_pMapCompareThreadData, with progress through the message centre; a file
// priced by norms goes to KCalNormal with the job data found here.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>

class KThreadData;
class KMatchResult;

class KDOKCE5FILE_EXPORT KCompareCalculate : public QObject {
    Q_OBJECT
public:
    KCompareCalculate(const QString &winUuid, const QString &uuid, QObject *parent = nullptr);
    ~KCompareCalculate() override;

    // 0 on success; 6 without job data, file data or query data; else the norm calculation's code.
    int calculate();
    // What a failed calculate lacked, in words a user reads.
    QString faultDetail() const { return m_faultDetail; }
    // The bill-priced calculation: progress 23, 26, 30, 38, 62, 77 as step 2.
    int calcIndices();

Q_SIGNALS:
    void sig_sendCompareCalStepNum(const QString &strWinUuid, const QString &threadUuid, int step, int percent);

private:
    KThreadData *findJob() const;

    QString m_winUuid;
    QString m_uuid;
    KThreadData *m_threadData = nullptr;
    KMatchResult *m_matchResult = nullptr;
    int m_valuationFlag = 0;
    QString m_province;
    QString m_faultDetail;
};

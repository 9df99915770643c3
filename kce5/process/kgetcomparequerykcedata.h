#pragma once
// The pricing-model query of a comparison job: reads the selected units of one pricing file
// opened in a comparison window into that job's query container, reporting progress through the
// message centre's comparison signal.
#include "kdokce5file_global.h"
#include "process/kpricingtablereader.h"

#include <QObject>

class KTBModel;
class KThreadData;

class KDOKCE5FILE_EXPORT KGetCompareQueryKCEData : public QObject {
    Q_OBJECT
public:
    // nodeModelDir holds the unit models of a bid project and ends with "/".
    KGetCompareQueryKCEData(const QString &winUuid, const QString &uuid, const QString &file, const QString &modelPath,
                            const QString &nodeModelDir, QObject *parent = nullptr);

    // 0 on success, else the error code (3 no job data, 20 a model that cannot be read, 21 a unit
    // without a table or field the comparison reads, 11 a unit of another estimate type). A unit
    // that cannot be read fails the file: its project is never compared without it.
    int run();
    // After a failed run: the unit and the data it names (kfilefaults.h).
    QString faultDetail() const { return m_faultDetail; }

Q_SIGNALS:
    void sig_sendCompareCalStepNum(const QString &strWinUuid, const QString &threadUuid, int step, int percent);

private:
    int queryFile(const QString &file, const QString &modelPath, int scale, int base);
    int readBidNodes(const QStringList &selected, KTBModel &model, int base, int scale);
    int readSingleUnit(KTBModel &model, int scale, int base, const QString &key);
    void progress(int percent);
    int unitFault(const QString &unit);

    QString m_winUuid;
    QString m_uuid;
    QString m_file;
    QString m_modelPath;
    QString m_nodeModelDir;
    KThreadData *m_threadData = nullptr;
    int m_estiType = -1;
    kce5::KPricingTableReader m_reader;
    QString m_faultDetail;
};

#pragma once
// The pricing-model query of the index flow: reads the checked units of every pricing file of a
// job into the job's query container, reporting progress as step 1 of the job.
#include "kdokce5file_global.h"
#include "process/kpricingtablereader.h"

#include <QObject>
#include <QStringList>

#include <functional>

class KTBModel;
class KThreadData;

class KDOKCE5FILE_EXPORT KGetQueryKCEData : public QObject {
    Q_OBJECT
public:
    // workDir is the job's work folder; file i's units lie in kce5::fileWorkFolder(workDir, i).
    KGetQueryKCEData(const QString &uuid, const QStringList &files, const QStringList &modelPaths,
                     const QString &workDir, QObject *parent = nullptr);

    // 0 or less: success; above 0: the error code (3 no job data, 20 a model that cannot be read,
    // 21 a unit without a table or field the query reads, 11 a unit of another estimate type).
    int run();
    // After a failed run: the file it failed on, and the unit and data it names (kfilefaults.h).
    QString failedFile() const { return m_failedFile; }
    QString faultDetail() const { return m_faultDetail; }

Q_SIGNALS:
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);

private:
    int queryFile(const QString &file, const QString &modelPath, int share, int index);
    int readBidNodes(const QStringList &checkedIds, KTBModel &model, int index, int share, const QString &folder);
    int readSingleUnit(KTBModel &model, int share, int index, const QString &nodeId);
    // The readers of one unit in the order of its kind; progress(f) after those that report.
    int readUnitTables(const KTBModel &unit, const QString &bidNodeUuid, const QString &nodeName, const QString &nodeId,
                       int unitCounter, bool single, const std::function<void(double)> &progress);
    void progress(int percent);
    // The fault of a unit whose reading raised: what it lacks, else what it was reading.
    int unitFault(const QString &unit);

    QString m_uuid;
    QStringList m_files;
    QStringList m_modelPaths;
    QString m_workDir;
    KThreadData *m_threadData = nullptr;
    int m_estiType = -1;
    int m_titleSeq = 1;
    kce5::KPricingTableReader m_reader;
    QString m_failedFile;
    QString m_faultDetail;
};

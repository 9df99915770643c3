#pragma once
// The worker of one pricing-file job: unpacks the job's pricing files (kind 5, kind 4 or bid XML)
// into the job's work folder, reads their project trees and runs the later steps when the
// message centre asks, all on the job's own thread.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace kce5 {
struct KFault;
}

class KDOKCE5FILE_EXPORT KDoKCE5File : public QObject {
    Q_OBJECT
public:
    explicit KDoKCE5File(QStringList files, QObject *parent = nullptr);
    ~KDoKCE5File() override;

    QString uuid() const { return m_uuid; }
    // The normalised file paths and their main models, in file order.
    QStringList files() const { return m_files; }
    QStringList modelPaths() const { return m_modelPaths; }
    // The job's work folder (a folder of its own below the process's private work folder).
    QString tempDir() const { return m_tempDir; }

public Q_SLOTS:
    void slot_openKCE5File();
    void slot_nextGetQueryData(const QString &strUUID);
    void slot_startGetTemplate(const QString &strUUID);
    void slot_startCalculate(const QString &strUUID);
    void slot_matchCalcResult(const QString &strUUID);
    void slot_startCheck(const QString &strUUID);
    void slot_upLoadData(QString strUUID);
    void slot_getProblemTerms(const QString &strUUID);
    void slot_getExaminationScore(const QString &strUUID);
    void slot_NeedUploadData(bool bNeedUpload);

Q_SIGNALS:
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_quit(QString strUUID);
    void sig_getFileDataOK(const QString &uuid);
    void sig_getQueryDataOK(const QString &uuid);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_CalculateOK(const QString &strUUID);
    void sig_getBidNodeModel(QString strUUID, QStringList files);

private:
    int UnZip(QString &file, QString &workDir);
    int Q4UnZip(QString &file, QString &workDir);
    int XmlToKtb(QString &file, QString &outDir);
    int OpenKTBFile(const QString &modelPath, const QString &file, int &valuationType, int share, int index);
    // Every unit the tree lists read now, before the user picks among them: 0, 20 (a unit's
    // model cannot be read) or 21 (missing, or without a table the query reads).
    int checkUnits(const QString &file, int index);
    void GetUploadFlag();
    // The shared frame of both unpack steps; kind4 chooses the entry rules.
    int unpack(QString &file, QString &workDir, bool kind4);
    void fail(const QString &file, int type);
    // Keeps what exactly went wrong for the error that follows; returns the code.
    int fault(const kce5::KFault &f);

    QString m_uuid;
    QStringList m_files;
    QStringList m_modelPaths;
    QString m_modelPath;
    QString m_tempDir;
    QString m_workDir;
    int m_fileIndex = 0;
    // The unit and data the next error names (kfilefaults.h), handed to the job data with it.
    QString m_faultDetail;
};

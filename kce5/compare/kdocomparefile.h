#pragma once
// One pricing file added to a comparison window: opened, queried, given its templates,
// calculated and uploaded, on the thread the main program puts the job on. Every phase reports
// with the window id and the job uuid; the job is registered under the window in the
// process-wide comparison maps, which the main program clears.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>
#include <QStringList>

class KThreadData;

class KDOKCE5FILE_EXPORT KDoCompareFile : public QObject {
    Q_OBJECT
public:
    KDoCompareFile(QStringList files, const QString &strWinUuid, QObject *parent = nullptr);
    ~KDoCompareFile() override;

    QString windowId() const { return m_strWinUuid; }
    QString jobId() const { return m_strUUID; }
    QString filePath() const { return m_strFilePath; }
    QString workFolder() const { return m_strWorkDir; }

Q_SIGNALS:
    void sig_compareError(const QString &strWinUuid, const QString &strThreadUUID, int nStepCode, int nErrorType);
    void sig_compareQuit(const QString &strWinUuid, const QString &strUUID);
    void sig_compareGetQueryDataOK(const QString &strWinUuid, const QString &threadUuid);
    void sig_compareSendCompareCalStepNum(const QString &strWinUuid, const QString &threadUuid, int step, int percent);
    void sig_compareCalculateOK(const QString &strWinUuid, const QString &strUUID);
    void sig_getCompareTemplateOK(const QString &strWinUuid, const QString &strUUID);
    void sig_getBidNodeModel(QString strProjectID, QStringList files);

public Q_SLOTS:
    void slot_openCurCompareFile();
    void slot_nextGetQueryData(const QString &strWinID, const QString &strUUID);
    void slot_startGetTemplate(const QString &strWinID, const QString &strUUID);
    // The step the service failed again: the upload once the project is calculated (its results
    // are not computed twice), the templates before.
    void slot_retryFailedStep(const QString &strWinID, const QString &strUUID);
    void slot_matchCalcResult(const QString &strWinUuid, const QString &strUUID);
    void slot_getCompareTemplateOk(const QString &strUUID);
    void slot_CompleteUpldateData(const QString &strUUID);
    void slot_sendCompareCalStepNum(const QString &strUUID, int step, int percent);
    void slot_CompareFileError(const QString &strUUID, int nStep, int nErrorType);
    void slot_NeedUploadData(bool bNeedUpload);

private:
    bool isMine(const QString &winId, const QString &uuid) const { return winId == m_strWinUuid && uuid == m_strUUID; }
    KThreadData *threadData() const;
    // Reports the open step's failure; detail names the unit and the data (kfilefaults.h).
    void failOpen(int code, const QString &detail = QString());
    void StartCalculate(const QString &strWinUuid, const QString &strUUID);
    void GetUploadFlag();
    void step(int code, int percent);

    QString m_strWinUuid;
    QString m_strUUID;
    QString m_strFilePath;
    QString m_strMainModel;
    QString m_strWorkDir;
    QString m_strUnzipDir;
    bool m_bCalculated = false;
};

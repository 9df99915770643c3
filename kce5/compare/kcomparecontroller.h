#pragma once
// Runs one project file of a comparison: open, query data, template, index calculation and,
// when asked for, the result upload. The step objects live on the controller's
// worker thread; completions and progress come back queued to the controller's thread, where
// the two observers hear the mapped progress.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class ICompareProgressObserver;
class KCompareDataSource;
class KCompareExtractor;
class KCompareIndexCalculator;
class KGetCompareQueryData;
class KGetKCETemplete;
class KUploadDataFlagChecker;
class KUploadKCEResult;

class KDOKCE5FILE_EXPORT work_thread : public QThread {
public:
    explicit work_thread(QObject *parent = nullptr)
        : QThread(parent)
    {
    }
    Qt::HANDLE threadId() const { return m_threadId; }

protected:
    void run() override;

private:
    Qt::HANDLE m_threadId = nullptr;
};

class KDOKCE5FILE_EXPORT KCompareController : public QObject {
    Q_OBJECT
public:
    enum Step {
        STEP_OPEN = 1,
        STEP_GET_QUERYDATA = 2,
        STEP_OPEN_END = 3,
        STEP_GET_TEMPLATE = 4,
        STEP_CALC = 5,
        STEP_UPLOAD_RESULT = 6,
        STEP_CALC_END = 7,
        STEP_RUN_CANCEL = 8
    };

    explicit KCompareController(QObject *parent = nullptr);
    ~KCompareController() override;

    void openCompareFile(const QString &path);
    void queryData();
    void getTemplate();
    // Returns once the running step has finished; no step runs afterwards.
    void cancel();

    void setOpenObserver(ICompareProgressObserver *observer) { m_pOpenObserver = observer; }
    ICompareProgressObserver *openObserver() const { return m_pOpenObserver; }
    void setCalcObserver(ICompareProgressObserver *observer) { m_pCalcObserver = observer; }
    ICompareProgressObserver *calcObserver() const { return m_pCalcObserver; }
    KCompareDataSource *dataSource() const { return m_pDataSource; }
    // The replaced data source is deleted unless it is the one given.
    void setDataSource(KCompareDataSource *dataSource);
    int error() const { return m_nError; }
    int curStepName() const { return m_nStep; }
    // When set, a calculation that succeeded goes on to the upload step, and the chain ends
    // after it; off by default, the chain ends after the calculation.
    void setUploadAfterCalc(bool upload) { m_bUploadAfterCalc = upload; }
    bool uploadAfterCalc() const { return m_bUploadAfterCalc; }

Q_SIGNALS:
    void sig_stepChanged(int step);
    void sig_getBidNodeModel(QString strProjectID, QStringList files);
    void sig_openFinished(int error);
    void sig_workFinished(int error);

private Q_SLOTS:
    void slot_openFinishd();
    void slot_getQureyDataFinished();
    void slot_getTemplateFinished();
    void slot_calcFinished();
    void slot_uploadFinished();
    void slot_NeedUploadData(bool bNeedUpload);
    void slot_onOpenProgressValueChanged(int v);
    void slot_onGetQueryProgressValueChanged(int v);
    void slot_onGetTemplateProgressValueChanged(int v);
    void slot_onCalcProgressValueChanged(int v);
    void slot_onUploadProgressValueChanged(int v);

private:
    void doStep(int step);
    void getUploadFlag();
    void setStep(int step);
    void report(ICompareProgressObserver *observer, int value);

    KCompareDataSource *m_pDataSource = nullptr;
    QString m_strFileName;
    ICompareProgressObserver *m_pOpenObserver = nullptr;
    ICompareProgressObserver *m_pCalcObserver = nullptr;
    KCompareExtractor *m_pExtractor = nullptr;
    KGetCompareQueryData *m_pQueryData = nullptr;
    KGetKCETemplete *m_pTemplate = nullptr;
    KCompareIndexCalculator *m_pCalculator = nullptr;
    KUploadKCEResult *m_pUpload = nullptr;
    KUploadDataFlagChecker *m_pChecker = nullptr;
    int m_nStep = 0;
    work_thread m_thread;
    int m_nError = 0;
    bool m_bUploadAfterCalc = false;
};

/*
 * Drives one project through asynchronous steps. The step objects share one worker thread; doStep
 * hands a step the data source and posts its method by name, and the step's finished signal leads
 * back to a slot here that stores the error and picks what follows. Opening stops at
 * sig_openFinished. The query is started by a separate call and, when it succeeds, runs on through
 * template and calculation, plus the upload if enabled, to sig_workFinished.
 */
#include "compare/kcomparecontroller.h"

#include "calc/kcompareindexcalculator.h"
#include "compare/kcomparedatasource.h"
#include "compare/kcompareextractor.h"
#include "compare/kcompareprogress.h"
#include "process/kgetcomparequerydata.h"
#include "service/ktemplatefetch.h"
#include "service/kuploads.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"

#include <QDebug>
#include <QMetaObject>

namespace {
// Indexed directly by the Step value; the enum starts at 1, so slot 0 is only a filler.
const char *const kStepNames[] = {"",          "STEP_OPEN",          "STEP_GET_QUERYDATA", "STEP_OPEN_END",
                                  "STEP_GET_TEMPLATE", "STEP_CALC", "STEP_UPLOAD_RESULT", "STEP_CALC_END",
                                  "STEP_RUN_CANCEL"};
}

// threadId() is null until the thread has begun to run. exec() delivers the calls posted by
// doStep; without an event loop no step would start.
void work_thread::run()
{
    m_threadId = QThread::currentThreadId();
    qDebug() << "work_thread" << m_threadId;
    exec();
}

KCompareController::KCompareController(QObject *parent)
    : QObject(parent)
{
    m_pChecker = new KUploadDataFlagChecker(nullptr);
    connect(m_pChecker, &KUploadDataFlagChecker::sig_NeedUploadData, this, &KCompareController::slot_NeedUploadData);
    m_pDataSource = new KCompareDataSource;
    m_pExtractor = new KCompareExtractor(nullptr);
    m_pQueryData = new KGetCompareQueryData(nullptr);
    m_pTemplate = new KGetKCETemplete(nullptr);
    m_pCalculator = new KCompareIndexCalculator(nullptr);
    m_pUpload = new KUploadKCEResult(nullptr);
    // Qt refuses to move an object that has a parent, so the steps have none and the destructor
    // deletes them by hand.
    for (QObject *step : {static_cast<QObject *>(m_pExtractor), static_cast<QObject *>(m_pQueryData),
                          static_cast<QObject *>(m_pTemplate), static_cast<QObject *>(m_pCalculator),
                          static_cast<QObject *>(m_pUpload)})
        step->moveToThread(&m_thread);
    connect(m_pExtractor, &KCompareExtractor::sig_finished, this, &KCompareController::slot_openFinishd);
    connect(m_pQueryData, &KGetCompareQueryData::sig_finished, this, &KCompareController::slot_getQureyDataFinished);
    connect(m_pTemplate, &KGetKCETemplete::sig_finished, this, &KCompareController::slot_getTemplateFinished);
    connect(m_pCalculator, &KCompareIndexCalculator::sig_finished, this, &KCompareController::slot_calcFinished);
    connect(m_pUpload, &KUploadKCEResult::sig_finished, this, &KCompareController::slot_uploadFinished);
    // An automatic connection is resolved at emit time from the emitting thread, so a value set in
    // the worker arrives queued whichever thread the delegate object belongs to.
    connect(m_pExtractor->progressDelegate(), &KCompareProgressDelegate::valueChanged, this,
            &KCompareController::slot_onOpenProgressValueChanged);
    connect(m_pQueryData->progressDelegate(), &KCompareProgressDelegate::valueChanged, this,
            &KCompareController::slot_onGetQueryProgressValueChanged);
    connect(m_pTemplate->progressDelegate(), &KCompareProgressDelegate::valueChanged, this,
            &KCompareController::slot_onGetTemplateProgressValueChanged);
    connect(m_pCalculator->progressDelegate(), &KCompareProgressDelegate::valueChanged, this,
            &KCompareController::slot_onCalcProgressValueChanged);
    connect(m_pUpload->progressDelegate(), &KCompareProgressDelegate::valueChanged, this,
            &KCompareController::slot_onUploadProgressValueChanged);
    m_thread.start(QThread::InheritPriority);
}

KCompareController::~KCompareController()
{
    // The worker has to end before its objects are deleted and before m_thread is destroyed, as Qt
    // aborts on destroying a running QThread. A method already running finishes first, so this can
    // block.
    m_thread.quit();
    m_thread.wait();
    delete m_pExtractor;
    delete m_pQueryData;
    delete m_pTemplate;
    delete m_pCalculator;
    delete m_pUpload;
    delete m_pDataSource;
    delete m_pChecker;
}

// Takes ownership of the new source. A step keeps the pointer it was last given until it is
// started again, so do not swap sources while a step is running.
void KCompareController::setDataSource(KCompareDataSource *dataSource)
{
    if (dataSource == m_pDataSource)
        return;
    delete m_pDataSource;
    m_pDataSource = dataSource;
}

void KCompareController::setStep(int step)
{
    m_nStep = step;
    Q_EMIT sig_stepChanged(step);
}

void KCompareController::doStep(int step)
{
    if (step >= 1 && step <= 8)
        qDebug() << kStepNames[step];
    switch (step) {
    case STEP_OPEN:
        // Set before the call is posted, so the step works on the current source even after
        // setDataSource has replaced the earlier one.
        m_pExtractor->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pExtractor, "openCurCompareFile");
        break;
    case STEP_GET_QUERYDATA:
        m_pQueryData->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pQueryData, "getData");
        break;
    case STEP_OPEN_END:
        Q_EMIT sig_openFinished(m_nError);
        break;
    case STEP_GET_TEMPLATE:
        m_pTemplate->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pTemplate, "getTempletData");
        break;
    case STEP_CALC:
        m_pCalculator->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pCalculator, "getData");
        break;
    case STEP_UPLOAD_RESULT:
        m_pUpload->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pUpload, "uploadData");
        break;
    case STEP_CALC_END:
        Q_EMIT sig_workFinished(m_nError);
        break;
    case STEP_RUN_CANCEL:
        m_thread.quit();
        m_thread.wait();
        break;
    default:
        // An unknown value such as 9 leaves before setStep, so no step change is recorded or
        // signalled.
        return;
    }
    setStep(step);
}

void KCompareController::getUploadFlag()
{
    m_pChecker->getDataFlag();
}

void KCompareController::openCompareFile(const QString &path)
{
    // Opened on the GUI thread: the comparison's upload carries this account, whatever account
    // is logged in by the time it goes out.
    m_pUpload->setAccount(kglobal::jobAccount());
    m_strFileName = path;
    m_pDataSource->setFileName(path);
    doStep(STEP_OPEN);
}

void KCompareController::queryData()
{
    qDebug() << QThread::currentThreadId() << "--"
             << "KCompareController::queryData()";
    doStep(STEP_GET_QUERYDATA);
}

void KCompareController::getTemplate()
{
    qDebug() << QThread::currentThreadId() << "--"
             << "KCompareController::getTemplate()";
    doStep(STEP_GET_TEMPLATE);
}

void KCompareController::cancel()
{
    qDebug() << "STEP_RUN_CANCEL";
    // quit() takes effect once the method in progress returns, so wait() holds the caller for the
    // rest of that step.
    m_thread.quit();
    m_thread.wait();
    setStep(STEP_RUN_CANCEL);
}

void KCompareController::slot_openFinishd()
{
    m_nError = m_pExtractor->result();
    qDebug() << "STEP_OPEN_END";
    // Sent before the step changes: a directly connected receiver still reads the earlier step
    // from curStepName().
    Q_EMIT sig_openFinished(m_nError);
    setStep(STEP_OPEN_END);
}

void KCompareController::slot_getQureyDataFinished()
{
    m_nError = m_pQueryData->error();
    // A query error is reported through sig_openFinished, like a failed open. On success that
    // signal is not sent and the template step is posted instead.
    if (m_nError != 0) {
        qDebug() << "STEP_OPEN_END";
        Q_EMIT sig_openFinished(m_nError);
        m_nStep = STEP_OPEN_END;
    } else {
        qDebug() << "STEP_GET_TEMPLATE";
        m_pTemplate->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pTemplate, "getTempletData");
        m_nStep = STEP_GET_TEMPLATE;
    }
    Q_EMIT sig_stepChanged(m_nStep);
}

void KCompareController::slot_getTemplateFinished()
{
    m_nError = m_pTemplate->error();
    // From this step on, errors go out through sig_workFinished and end the job at STEP_CALC_END.
    if (m_nError != 0) {
        qDebug() << "STEP_CALC_END";
        Q_EMIT sig_workFinished(m_nError);
        m_nStep = STEP_CALC_END;
    } else {
        qDebug() << "STEP_CALC";
        m_pCalculator->setDataSource(m_pDataSource);
        QMetaObject::invokeMethod(m_pCalculator, "getData");
        m_nStep = STEP_CALC;
    }
    Q_EMIT sig_stepChanged(m_nStep);
}

void KCompareController::slot_calcFinished()
{
    m_nError = m_pCalculator->error();
    // doStep records the upload step itself, hence the early return: sig_workFinished has to wait
    // for slot_uploadFinished, or it would be sent twice.
    if (m_nError == 0 && m_bUploadAfterCalc) {
        doStep(STEP_UPLOAD_RESULT);
        return;
    }
    qDebug() << "STEP_CALC_END";
    Q_EMIT sig_workFinished(m_nError);
    setStep(STEP_CALC_END);
}

void KCompareController::slot_uploadFinished()
{
    // Replaces the calculation's 0, so a failed upload makes the whole job report an error.
    m_nError = m_pUpload->error();
    qDebug() << "STEP_CALC_END";
    Q_EMIT sig_workFinished(m_nError);
    setStep(STEP_CALC_END);
}

void KCompareController::slot_NeedUploadData(bool bNeedUpload)
{
    if (bNeedUpload)
        Q_EMIT sig_getBidNodeModel(m_pDataSource->getProjID(), QStringList{m_pDataSource->getFileName()});
}

void KCompareController::report(ICompareProgressObserver *observer, int value)
{
    // Observers are optional and not owned; the project id tells them which project the value
    // belongs to.
    if (observer)
        observer->onProgressValueChanged(m_pDataSource->getProjID(), value);
}

void KCompareController::slot_onOpenProgressValueChanged(int v)
{
    report(m_pOpenObserver, v);
}

void KCompareController::slot_onGetQueryProgressValueChanged(int v)
{
    // Maps 0 to 100 onto 0 to 10; the cast drops the fraction, so 55 gives 5.
    report(m_pOpenObserver, int(v * 0.1));
}

void KCompareController::slot_onGetTemplateProgressValueChanged(int v)
{
    // Maps onto 10 to 40: 50 gives 25, and 100 gives 40, where the calculation's range begins.
    report(m_pCalcObserver, int(v * 0.3 + 10));
}

void KCompareController::slot_onCalcProgressValueChanged(int v)
{
    // Maps onto 40 to 100: 0 gives 40 and 50 gives 70.
    report(m_pCalcObserver, int(v * 0.6 + 40));
}

void KCompareController::slot_onUploadProgressValueChanged(int v)
{
    // Not scaled, so with the upload enabled the observer gets a second run of values after the
    // calculation's.
    report(m_pCalcObserver, v);
}

#include "compare/kdocomparefile.h"

#include "calc/kcomparecalculate.h"
#include "compare/kcompareopen.h"
#include "process/kfilefaults.h"
#include "process/kgetcomparequerykcedata.h"
#include "service/ktemplatefetch.h"
#include "service/kuploads.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include <QCoreApplication>
#include <QThread>

KDoCompareFile::KDoCompareFile(QStringList files, const QString &strWinUuid, QObject *parent)
    : QObject(parent)
    , m_strWinUuid(strWinUuid)
    , m_strUUID(setCommonUuid())
{
    if (!files.isEmpty()) {
        m_strFilePath = files.first();
        m_strFilePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    const QString name = m_strFilePath.mid(m_strFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString uuid = m_strUUID;
    g_mapCompareFullFileNames.update(m_strWinUuid, [&](QHash<QString, QString> &names) { names.insert(uuid, name); });
    auto *data = new KThreadData;
    data->uuid = m_strUUID;
    // Made on the GUI thread before the job's thread starts: the job keeps this account.
    data->account = kglobal::jobAccount();
    // The window's inner map is made once and shared by its jobs.
    KThreadDataHash *table = g_pMapCompareThreadData->value(m_strWinUuid, nullptr);
    if (!table) {
        auto *fresh = new KThreadDataHash;
        if (g_pMapCompareThreadData->insertIfAbsent(m_strWinUuid, fresh))
            table = fresh;
        else {
            delete fresh;
            table = g_pMapCompareThreadData->value(m_strWinUuid, nullptr);
        }
    }
    table->insert(m_strUUID, data);
    connect(this, &KDoCompareFile::sig_compareCalculateOK, this, &KDoCompareFile::slot_matchCalcResult);
}

KDoCompareFile::~KDoCompareFile() = default;

KThreadData *KDoCompareFile::threadData() const
{
    KThreadDataHash *table = g_pMapCompareThreadData->value(m_strWinUuid, nullptr);
    return table ? table->value(m_strUUID, nullptr) : nullptr;
}

void KDoCompareFile::step(int code, int percent)
{
    Q_EMIT sig_compareSendCompareCalStepNum(m_strWinUuid, m_strUUID, code, percent);
}

void KDoCompareFile::failOpen(int code, const QString &detail)
{
    // Written before the report leaves this thread: the window reads it on the report.
    if (KThreadData *data = threadData())
        data->faultDetail = detail;
    Q_EMIT sig_compareError(m_strWinUuid, m_strUUID, 0, code);
    Q_EMIT sig_compareQuit(m_strWinUuid, m_strUUID);
}

void KDoCompareFile::slot_openCurCompareFile()
{
    step(0, 0);
    m_strWorkDir = kcompareopen::workRoot() + m_strUUID + QLatin1Char('/');
    g_mapTempDir.insert(m_strUUID, m_strWorkDir);
    const bool kind5 = m_strFilePath.contains(QLatin1String(".KCE5"));
    const QString path = m_strFilePath;
    const kcompareopen::Unpacked unpacked =
        kcompareopen::unpack(m_strFilePath, m_strWorkDir, kind5, [this, path]() -> KKCEFileData * {
            KThreadData *data = threadData();
            if (!data)
                return nullptr;
            auto *file = new KKCEFileData;
            delete data->fileDatas.take(path);
            data->fileDatas.insert(path, file);
            return file;
        });
    m_strUnzipDir = unpacked.unzipFolder;
    m_strMainModel = unpacked.mainModel;
    int result = unpacked.result;
    QString unpackDetail = unpacked.detail;
    if (result == 0 && m_strMainModel.isEmpty()) {
        result = 2;
        unpackDetail = kce5::noProjectDataDetail();
    }
    if (result > 0) {
        failOpen(result, unpackDetail);
        return;
    }
    step(0, 10);
    KThreadData *data = threadData();
    KKCEFileData *file = data ? data->fileDatas.value(m_strFilePath, nullptr) : nullptr;
    QString detail;
    result = kcompareopen::readMainModel(m_strMainModel, m_strUnzipDir, file, 100, [this](int v) { step(0, v); },
                                         false, &detail);
    if (result > 0) {
        failOpen(result, detail);
        return;
    }
    // No tree lets the user pick units here: a compared file takes part with every unit, and the
    // query reads only picked ones.
    if (file) {
        for (KBidNodeData *node : qAsConst(file->bidNodes))
            if (node)
                node->checked = true;
    }
    step(0, 80);
    GetUploadFlag();
    slot_nextGetQueryData(m_strWinUuid, m_strUUID);
}

void KDoCompareFile::slot_nextGetQueryData(const QString &strWinID, const QString &strUUID)
{
    if (!isMine(strWinID, strUUID))
        return;
    // The reader adds to the container, so a query again (the units picked anew) starts empty
    // rather than counting the file twice.
    if (KThreadData *data = threadData()) {
        delete data->queryData;
        data->queryData = new KQueryKCEData;
    }
    KGetCompareQueryKCEData query(m_strWinUuid, m_strUUID, m_strFilePath, m_strMainModel, m_strUnzipDir);
    const int result = query.run();
    if (result <= 0) {
        step(1, 100);
        Q_EMIT sig_compareGetQueryDataOK(m_strWinUuid, m_strUUID);
    } else {
        failOpen(result, query.faultDetail());
    }
}

void KDoCompareFile::slot_startGetTemplate(const QString &strWinID, const QString &strUUID)
{
    if (!isMine(strWinID, strUUID))
        return;
    auto *fetch = new KGetProjTempletPar(m_strUUID, threadData(), nullptr);
    connect(fetch, &KGetProjTempletPar::sig_getTemplateOk, this, &KDoCompareFile::slot_getCompareTemplateOk);
    connect(fetch, &KGetProjTempletPar::sig_sendCalStepNum, this, &KDoCompareFile::slot_sendCompareCalStepNum);
    connect(fetch, &KGetProjTempletPar::sig_getCompareError, this, &KDoCompareFile::slot_CompareFileError);
    // Freed once its reply is handled; without the job's data it sends nothing and is freed now.
    connect(fetch, &KGetProjTempletPar::sig_finished, fetch, &QObject::deleteLater);
    if (!fetch->prepare()) {
        // Nothing to ask the templates for (the job's data is gone or was never read): the step
        // fails as a calculation without its data does, so the window does not wait for it.
        fetch->deleteLater();
        Q_EMIT sig_compareError(m_strWinUuid, m_strUUID, 1, 6);
        return;
    }
    fetch->getData();
}

void KDoCompareFile::slot_retryFailedStep(const QString &strWinID, const QString &strUUID)
{
    if (!isMine(strWinID, strUUID))
        return;
    if (m_bCalculated)
        slot_matchCalcResult(strWinID, strUUID);
    else
        slot_startGetTemplate(strWinID, strUUID);
}

void KDoCompareFile::slot_getCompareTemplateOk(const QString &strUUID)
{
    Q_EMIT sig_getCompareTemplateOK(m_strWinUuid, strUUID);
    StartCalculate(m_strWinUuid, strUUID);
}

void KDoCompareFile::StartCalculate(const QString &strWinUuid, const QString &strUUID)
{
    if (!isMine(strWinUuid, strUUID))
        return;
    KCompareCalculate calculator(m_strWinUuid, m_strUUID);
    const int result = calculator.calculate();
    if (result <= 0) {
        m_bCalculated = true;
        step(2, 80);
        Q_EMIT sig_compareCalculateOK(m_strWinUuid, m_strUUID);
    } else {
        if (KThreadData *data = threadData())
            data->faultDetail = calculator.faultDetail();
        Q_EMIT sig_compareError(m_strWinUuid, m_strUUID, 1, result);
        Q_EMIT sig_compareQuit(m_strWinUuid, m_strUUID);
    }
}

void KDoCompareFile::slot_matchCalcResult(const QString &strWinUuid, const QString &strUUID)
{
    if (!isMine(strWinUuid, strUUID))
        return;
    KThreadData *data = threadData();
    // The session the comparison was started in has ended: its results go nowhere.
    if (data && !kglobal::sessionGoesOn(data->account))
        return;
    if (!isNetOK()) {
        if (data)
            data->faultDetail = QStringLiteral("本机的网络连接已断开");
        Q_EMIT sig_compareError(m_strWinUuid, m_strUUID, 1, 12);
        return;
    }
    if (!data) {
        Q_EMIT sig_compareError(m_strWinUuid, m_strUUID, 1, 9);
        return;
    }
    auto *upload = new KUploadResult(m_strUUID, data, nullptr);
    connect(upload, &KUploadResult::sig_CompareError, this, &KDoCompareFile::slot_CompareFileError);
    connect(upload, &KUploadResult::sig_matchCalcResultOK, this, &KDoCompareFile::slot_CompleteUpldateData);
    connect(upload, &KUploadResult::sig_sendCalStepNum, this, &KDoCompareFile::slot_sendCompareCalStepNum);
    // Freed after its last signal.
    connect(upload, &KUploadResult::sig_CompareError, upload, &QObject::deleteLater);
    connect(upload, &KUploadResult::sig_matchCalcResultOK, upload, &QObject::deleteLater);
    upload->UploadData();
    step(3, 90);
}

void KDoCompareFile::slot_CompleteUpldateData(const QString &)
{
    step(3, 100);
}

void KDoCompareFile::slot_sendCompareCalStepNum(const QString &strUUID, int stepCode, int percent)
{
    Q_EMIT sig_compareSendCompareCalStepNum(m_strWinUuid, strUUID, stepCode, percent);
}

void KDoCompareFile::slot_CompareFileError(const QString &strUUID, int nStep, int nErrorType)
{
    Q_EMIT sig_compareError(m_strWinUuid, strUUID, nStep, nErrorType);
}

void KDoCompareFile::slot_NeedUploadData(bool bNeedUpload)
{
    if (bNeedUpload)
        Q_EMIT sig_getBidNodeModel(m_strUUID, QStringList{m_strFilePath});
}

void KDoCompareFile::GetUploadFlag()
{
    // Goes with its answer, the worker or the end of the job's thread: a job told to quit before
    // the answer would otherwise leave its network thread running into the program's exit.
    auto *checker = new KUploadDataFlagChecker(this);
    connect(checker, &KUploadDataFlagChecker::sig_NeedUploadData, this, &KDoCompareFile::slot_NeedUploadData);
    connect(checker, &KUploadDataFlagChecker::sig_NeedUploadData, checker, &QObject::deleteLater);
    if (QThread *job = QThread::currentThread(); job != qApp->thread())
        connect(job, &QThread::finished, checker, &QObject::deleteLater);
    checker->getDataFlag();
}

#include "tasks/kmxtasks.h"
#include "kvncommon/kvnfiguretext.h"

#include "civil/kvqdatauploader.h"
#include "civil/kvqetlexecutor.h"
#include "civil/kvqfileextractor.h"
#include "civil/kvqindexcalculator.h"
#include "ktbmodelinterfaces.h"
#include "packages/kmxpackagefiles.h"
#include "rebar/krbindexcalc.h"
#include "rebar/krbuploadservice.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxprojchecker.h"
#include "tasks/kmxwork.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QJsonArray>
#include <QMutexLocker>

// ---- project facts ----

double JsonNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (!value.isString())
        return 0;
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    return ok ? v : 0;
}

void TKMXProjectFacts::Read(const QJsonObject &params)
{
    Floors->Clear();
    FloorArea = JsonNumber(params.value(QStringLiteral("floorarea")));
    Name = JsonText(params.value(QStringLiteral("name")));
    UnderArea = JsonNumber(params.value(QStringLiteral("underarea")));
    for (const QJsonValue &item : params.value(QStringLiteral("floor")).toArray()) {
        const QJsonObject floor = item.toObject();
        const int id = floor.value(QStringLiteral("ID")).toInt(0);
        Floors->Add(QByteArray::number(id), JsonText(floor.value(QStringLiteral("area"))));
    }
}

double TKMXProjectFacts::AreaOfFloor(int floorId) const
{
    const TStrKeyStrHash::TEntry *e = Floors->FindValue(QByteArray::number(floorId));
    if (!e)
        return 0;
    bool ok = false;
    const double v = e->Value.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// ---- pipeline ----

TKMXPipeline &KMXPipeline()
{
    static TKMXPipeline pipeline = DefaultPipeline();
    return pipeline;
}

TKMXPipeline DefaultPipeline()
{
    TKMXPipeline p;
    p.CivilModelExtraction = [](IExtractorTask *task, IKTBModel *work, const QByteArray &categoryCode) {
        TKVQFileExtractor::Execute(task, work, categoryCode);
    };
    p.CivilETL = [](IExtractorTask *task, IKTBModel *work, IKTBModel *etl) { TETLExcetuor::Execute(work, etl, task); };
    p.CivilIndexCalculation = [](IExtractorTask *task, IKTBModel *etl, IKTBModel *index) {
        TKmxIndexCalculator::Execute(etl, index, task);
    };
    p.CivilUpload = [](IExtractorTask *task, IKTBModel *etl, IKTBModel *index) {
        TKVQDataUploder::Execute(task, etl, index);
    };
    p.RebarIndexCalculation = [](IExtractorTask *task, TKRBFileManager *files, IKTBModel *work) {
        TKRBIndexCalc::Execute(task, files, work);
    };
    p.RebarUpload = [](IExtractorTask *task, IKTBModel *work) { TKRBUploadService::Execute(task, work); };
    return p;
}

// ---- task objects ----

void TCheckTask::Run()
{
    if (m_task->Stopped())
        return;
    m_errorId = TProjChecker::Check(m_projectId, m_task, m_work);
}

void TExtractTask::Run()
{
    if (m_task->Stopped())
        return;
    if (m_task->IsKind("KVQ"))
        RunCivil();
    else if (m_task->IsKind("KRB"))
        RunRebar();
}

void TExtractTask::RunCivil()
{
    TKVQExtractor extractor(m_projectId, m_work, m_task.get(), m_tenantId, m_categoryCode);
    IExtractorTask *task = extractor.Task();
    if (m_task->FileCount() == 0)
        return;
    task->ReportProgress("1", "ba", 0);
    const TKMXPipeline &steps = KMXPipeline();
    if (!task->IsCancelled() && steps.CivilModelExtraction)
        steps.CivilModelExtraction(task, extractor.MainModel(), m_categoryCode);
    if (!task->IsCancelled() && steps.CivilETL)
        steps.CivilETL(task, extractor.MainModel(), extractor.EtlModel());
    if (!task->IsCancelled() && steps.CivilIndexCalculation)
        steps.CivilIndexCalculation(task, extractor.EtlModel(), extractor.IndexModel());
    if (!task->IsCancelled() && steps.CivilUpload)
        steps.CivilUpload(task, extractor.EtlModel(), extractor.IndexModel());
}

void TExtractTask::RunRebar()
{
    TKRBExtractor extractor(m_projectId, m_work, m_task.get(), m_tenantId, m_categoryCode);
    IExtractorTask *task = extractor.Task();
    task->ReportProgress("1", "ba", 0);
    const TKMXPipeline &steps = KMXPipeline();
    if (!task->IsCancelled() && steps.RebarIndexCalculation)
        steps.RebarIndexCalculation(task, m_task->RebarManager(), extractor.MainModel());
    if (task->IsCancelled())
        return;
    task->ReportProgress("1", "bh", 0);
    if (steps.RebarUpload)
        steps.RebarUpload(task, extractor.MainModel());
    task->ReportProgress("1", "bi", 100);
}

// ---- extractors ----

TExtractor::TExtractor(const QByteArray &projectId, IWorkInterface *work, TTaskInfo *task, const QByteArray &tenantId,
                       const QByteArray &categoryCode)
    : m_projectId(projectId), m_categoryCode(categoryCode), m_tenantId(tenantId), m_task(task), m_work(work),
      m_storage(TKMXDataStorage::Instance())
{
}

TExtractor::~TExtractor() = default;

void TExtractor::Init() { m_facts.Floors = std::make_unique<TStrKeyStrHash>(257, false); }

void TExtractor::Construct()
{
    Init();
    QJsonObject params;
    m_work->GetParams(params);
    QMutexLocker lock(&m_lock);
    m_facts.Read(params);
    m_accessToken = params.value(QStringLiteral("accesstoken")).toString().toLatin1();
}

IKTBModel *TExtractor::LoadModel(const char *relativeName)
{
    IKTBModel *model = m_storage->LoadWorkModel(QString::fromLatin1(relativeName));
    if (!model)
        throw EVastoError(QStringLiteral("工作模型 %1 无法加载").arg(QString::fromLatin1(relativeName)));
    return model;
}

QByteArray TExtractor::TenantId()
{
    QMutexLocker lock(&m_lock);
    return m_tenantId;
}

QByteArray TExtractor::AccessToken()
{
    QMutexLocker lock(&m_lock);
    return m_accessToken;
}

QByteArray TExtractor::Version() { return m_task->Version(); }

QByteArray TExtractor::ProjectId()
{
    QMutexLocker lock(&m_lock);
    return m_projectId;
}

QByteArray TExtractor::CategoryCode()
{
    QMutexLocker lock(&m_lock);
    return m_categoryCode;
}

TTaskInfo *TExtractor::TaskInfo()
{
    QMutexLocker lock(&m_lock);
    return m_task;
}

QByteArray TExtractor::ProjectName()
{
    QMutexLocker lock(&m_lock);
    return m_facts.Name;
}

double TExtractor::FloorArea()
{
    QMutexLocker lock(&m_lock);
    return m_facts.FloorArea;
}

double TExtractor::UnderArea()
{
    QMutexLocker lock(&m_lock);
    return m_facts.UnderArea;
}

double TExtractor::AboveArea()
{
    QMutexLocker lock(&m_lock);
    return figureDifference(m_facts.FloorArea, m_facts.UnderArea);
}

double TExtractor::AreaOfFloor(int floorId) { return m_facts.AreaOfFloor(floorId); }

int TExtractor::SaveMode() { return m_task->AutoSave() ? 2 : 1; }

bool TExtractor::IsCancelled()
{
    // A paused task is held here, at a step's loop boundary, where it holds no lock.
    m_work->WaitWhilePaused();
    return m_task->Stopped();
}

void TExtractor::Fail()
{
    m_task->Fail(QJsonObject{{QStringLiteral("projid"), kgbk::decode(m_projectId)}, {QStringLiteral("errorid"), TaskErrorNetwork}},
                 TaskMsgError);
}

void TExtractor::FailLoginRefused()
{
    m_task->Fail(QJsonObject{{QStringLiteral("projid"), kgbk::decode(m_projectId)},
                             {QStringLiteral("errorid"), TaskErrorLoginRefused}},
                 TaskMsgError);
}

void TExtractor::ReportProgress(const QByteArray &phase, const QByteArray &step, int percent)
{
    m_work->ReportProgress(phase, step, percent);
}

TKVQExtractor::TKVQExtractor(const QByteArray &projectId, IWorkInterface *work, TTaskInfo *task,
                             const QByteArray &tenantId, const QByteArray &categoryCode)
    : TExtractor(projectId, work, task, tenantId, categoryCode)
{
    try {
        Construct();
    } catch (...) {
        ReleaseModels();
        throw;
    }
}

TKVQExtractor::~TKVQExtractor() { ReleaseModels(); }

void TKVQExtractor::Init()
{
    TExtractor::Init();
    QMutexLocker lock(Task()->Lock());
    m_mainModel = LoadModel("KVQFiles/KVQToKMX.KTB");
    m_etlModel = LoadModel("KVQFiles/ETLResult.KTB");
    m_indexModel = LoadModel("KVQFiles/indexcalc.KTB");
}

void TKVQExtractor::ReleaseModels()
{
    for (IKTBModel **m : {&m_mainModel, &m_etlModel, &m_indexModel}) {
        if (*m)
            (*m)->Release();
        *m = nullptr;
    }
}

TKRBExtractor::TKRBExtractor(const QByteArray &projectId, IWorkInterface *work, TTaskInfo *task,
                             const QByteArray &tenantId, const QByteArray &categoryCode)
    : TExtractor(projectId, work, task, tenantId, categoryCode)
{
    try {
        Construct();
    } catch (...) {
        ReleaseModels();
        throw;
    }
}

TKRBExtractor::~TKRBExtractor() { ReleaseModels(); }

void TKRBExtractor::Init()
{
    TExtractor::Init();
    m_mainModel = LoadModel("KRBFiles/KRBIndex.KTB");
}

void TKRBExtractor::ReleaseModels()
{
    if (m_mainModel)
        m_mainModel->Release();
    m_mainModel = nullptr;
}

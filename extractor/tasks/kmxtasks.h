#pragma once
// The work a task thread does: the project check, and the extraction with its extractor, the
// context every pipeline step reads, and the two drivers that call the steps in order.
#include "tasks/kmxtaskinfo.h"
#include "vasto/vastohashutils.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <functional>
#include <memory>

class IWorkInterface;
class TKMXDataStorage;
class TKRBFileManager;
struct IKTBModel;

// The extraction context handed to every pipeline step.
class IExtractorTask {
public:
    virtual QMutex *Lock() = 0;
    virtual QByteArray TenantId() = 0;
    // The access token of the account the task names, for its uploads; none by default.
    virtual QByteArray AccessToken() { return QByteArray(); }
    virtual QByteArray Version() = 0;
    virtual QByteArray ProjectId() = 0;
    virtual QByteArray CategoryCode() = 0;
    virtual TTaskInfo *TaskInfo() = 0;
    virtual QByteArray ProjectName() = 0;
    virtual double FloorArea() = 0;
    virtual double UnderArea() = 0;
    virtual double AboveArea() = 0;
    virtual double AreaOfFloor(int floorId) = 0;
    virtual int SaveMode() = 0;
    virtual bool IsCancelled() = 0;
    // Stops the task with error 3: the service refused the data.
    virtual void Fail() = 0;
    // Stops the task with error 10: the service refused the session's credential. A context that
    // tells no reasons apart fails as above.
    virtual void FailLoginRefused() { Fail(); }
    // Fail or FailLoginRefused after a request that came back with the HTTP status.
    void FailAfter(int status) { status == 401 ? FailLoginRefused() : Fail(); }
    virtual void ReportProgress(const QByteArray &phase, const QByteArray &step, int percent) = 0;

protected:
    ~IExtractorTask() = default;
};

// The facts the user confirmed after the check, as the StartExtractor object carries them.
struct TKMXProjectFacts {
    QByteArray Name;
    double FloorArea = 0;
    double UnderArea = 0;
    // Floor id in decimal to its area text; a floor id given twice raises.
    std::unique_ptr<TStrKeyStrHash> Floors = std::make_unique<TStrKeyStrHash>(257, false);

    void Read(const QJsonObject &params);
    double AreaOfFloor(int floorId) const;
};

// A number from a JSON member read as text: 0 when it is none.
double JsonNumber(const QJsonValue &value);

// The pipeline steps of both drivers; a step not set is skipped. The later stages of the
// library set their steps here; tests may put their own in.
struct TKMXPipeline {
    std::function<void(IExtractorTask *, IKTBModel *work, const QByteArray &categoryCode)> CivilModelExtraction;
    std::function<void(IExtractorTask *, IKTBModel *work, IKTBModel *etl)> CivilETL;
    std::function<void(IExtractorTask *, IKTBModel *etl, IKTBModel *index)> CivilIndexCalculation;
    std::function<void(IExtractorTask *, IKTBModel *etl, IKTBModel *index)> CivilUpload;
    std::function<void(IExtractorTask *, TKRBFileManager *, IKTBModel *index)> RebarIndexCalculation;
    std::function<void(IExtractorTask *, IKTBModel *index)> RebarUpload;
};
TKMXPipeline &KMXPipeline();
// The steps the library itself provides.
TKMXPipeline DefaultPipeline();

class TTask {
public:
    TTask(const QByteArray &projectId, TTaskInfoPtr task, IWorkInterface *work)
        : m_projectId(projectId), m_task(std::move(task)), m_work(work) {}

protected:
    QByteArray m_projectId;
    TTaskInfoPtr m_task;
    IWorkInterface *m_work;
};

class TCheckTask : public TTask {
public:
    using TTask::TTask;
    void Run();
    int ErrorId() const { return m_errorId; }

private:
    int m_errorId = 0;
};

class TExtractTask : public TTask {
public:
    TExtractTask(const QByteArray &projectId, TTaskInfoPtr task, IWorkInterface *work, const QByteArray &categoryCode,
                 const QByteArray &tenantId)
        : TTask(projectId, std::move(task), work), m_categoryCode(categoryCode), m_tenantId(tenantId) {}
    void Run();

private:
    void RunCivil();
    void RunRebar();
    QByteArray m_categoryCode;
    QByteArray m_tenantId;
};

class TExtractor : private IExtractorTask {
public:
    TExtractor(const QByteArray &projectId, IWorkInterface *work, TTaskInfo *task, const QByteArray &tenantId,
               const QByteArray &categoryCode);
    virtual ~TExtractor();
    TExtractor(const TExtractor &) = delete;
    TExtractor &operator=(const TExtractor &) = delete;

    IExtractorTask *Task() { return this; }
    IKTBModel *MainModel() const { return m_mainModel; }

protected:
    // Creates the floor table and the lock; the subclasses then load their work models.
    virtual void Init();
    virtual void ReleaseModels() = 0;
    // The work model of that relative name; raises when it cannot be loaded.
    IKTBModel *LoadModel(const char *relativeName);
    // The end of construction: Init, then the project facts.
    void Construct();

    IKTBModel *m_mainModel = nullptr;

private:
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override;
    QByteArray AccessToken() override;
    QByteArray Version() override;
    QByteArray ProjectId() override;
    QByteArray CategoryCode() override;
    TTaskInfo *TaskInfo() override;
    QByteArray ProjectName() override;
    double FloorArea() override;
    double UnderArea() override;
    double AboveArea() override;
    double AreaOfFloor(int floorId) override;
    int SaveMode() override;
    bool IsCancelled() override;
    void Fail() override;
    void FailLoginRefused() override;
    void ReportProgress(const QByteArray &phase, const QByteArray &step, int percent) override;

    QByteArray m_projectId;
    QByteArray m_categoryCode;
    QByteArray m_tenantId;
    QByteArray m_accessToken;
    TTaskInfo *m_task;
    TKMXProjectFacts m_facts;
    QMutex m_lock;
    IWorkInterface *m_work;
    TKMXDataStorage *m_storage;
};

class TKVQExtractor : public TExtractor {
public:
    TKVQExtractor(const QByteArray &projectId, IWorkInterface *work, TTaskInfo *task, const QByteArray &tenantId,
                  const QByteArray &categoryCode);
    ~TKVQExtractor() override;
    IKTBModel *EtlModel() const { return m_etlModel; }
    IKTBModel *IndexModel() const { return m_indexModel; }

protected:
    void Init() override;
    void ReleaseModels() override;

private:
    IKTBModel *m_etlModel = nullptr;
    IKTBModel *m_indexModel = nullptr;
};

class TKRBExtractor : public TExtractor {
public:
    TKRBExtractor(const QByteArray &projectId, IWorkInterface *work, TTaskInfo *task, const QByteArray &tenantId,
                  const QByteArray &categoryCode);
    ~TKRBExtractor() override;

protected:
    void Init() override;
    void ReleaseModels() override;
};

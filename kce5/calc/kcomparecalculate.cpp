/*
 * Calculates one file of a comparison job from the job data found by window and job uuid. The
 * file's valuationType picks the path: 0 runs the KCompareSteps sequence in calcIndices, any other
 * value hands the job to KCalNormal. JobSource stands between the steps and the job, giving them
 * its data and turning their percentages into the progress signal.
 */
#include "calc/kcomparecalculate.h"

#include "calc/kcalnormal.h"
#include "calc/kcomparesteps.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <functional>

namespace {

// Borrows the job without owning it, so it must not outlive it; calcIndices keeps it on the stack
// for one run.
class JobSource : public kce5::KCompareSource {
public:
    JobSource(KThreadData *job, const QString &uuid, std::function<void(int)> report)
        : m_job(job), m_uuid(uuid), m_report(std::move(report))
    {
    }
    KQueryKCEData *queryData() const override { return m_job->queryData; }
    KTemplateTable *templates(int kind) const override
    {
        // Looked up with find so that an absent kind gives null and adds no empty table to the
        // job.
        const auto it = m_job->templates.find(kind);
        return it == m_job->templates.end() ? nullptr : &it.value();
    }
    KMatchResult *matchResult() const override { return m_job->matchResult; }
    KKCEFileData *fileData() const override
    {
        return m_job->fileDatas.isEmpty() ? nullptr : m_job->fileDatas.cbegin().value();
    }
    QString projectId() const override { return m_uuid; }
    void progress(int percent) override { m_report(percent); }

private:
    KThreadData *m_job;
    QString m_uuid;
    std::function<void(int)> m_report;
};

} // namespace

KCompareCalculate::KCompareCalculate(const QString &winUuid, const QString &uuid, QObject *parent)
    : QObject(parent), m_winUuid(winUuid), m_uuid(uuid)
{
    // The centre is held as a plain QObject, hence the connection by signature; its own signal
    // passes ours on. Without a centre the calculation still runs.
    if (QObject *centre = kglobal::noticeBoardObject())
        connect(this, SIGNAL(sig_sendCompareCalStepNum(QString,QString,int,int)), centre,
                SIGNAL(sig_sendCompareCalStepNum(QString,QString,int,int)));
}

KCompareCalculate::~KCompareCalculate() = default;

KThreadData *KCompareCalculate::findJob() const
{
    const KThreadDataHash *jobs = g_pMapCompareThreadData->value(m_winUuid);
    return jobs ? jobs->value(m_uuid) : nullptr;
}

int KCompareCalculate::calculate()
{
    writeTxtFile(g_strLogPathFileName, {QStringLiteral("start calculate:") + QString(66, QLatin1Char('-'))});
    // Looked up once and kept, so a second call works on the same job.
    if (!m_threadData)
        m_threadData = findJob();
    if (!m_threadData) {
        m_faultDetail = QStringLiteral("找不到这个工程读取的数据（对比已结束或工程已移除）");
        return 6;
    }
    if (m_threadData->fileDatas.isEmpty() || !m_threadData->fileDatas.cbegin().value()) {
        m_faultDetail = QStringLiteral("没有读取到工程的文件数据（工程结构）");
        return 6;
    }
    const KKCEFileData *file = m_threadData->fileDatas.cbegin().value();
    // Both must be set before calcIndices, which hands them to fillProjectSummary.
    m_valuationFlag = file->valuationType;
    m_province = file->region;
    int result = 0;
    if (m_valuationFlag != 0) {
        // The comparison job is not in g_pMapThreadData: the norm calculation gets the job data.
        KCalNormal normal(m_uuid, m_threadData);
        result = normal.calculate();
    } else {
        result = calcIndices();
    }
    // Only positive codes count as failures: 6 stays 6, while -1 becomes 0.
    return result > 0 ? result : 0;
}

int KCompareCalculate::calcIndices()
{
    KThreadData *job = findJob();
    if (!job || !job->queryData) {
        m_faultDetail = QStringLiteral("没有读取到工程的清单和人材机数据");
        return 6;
    }
    // Stored in the job, so the results outlast this object and a later run reuses the same one.
    if (!job->matchResult)
        job->matchResult = new KMatchResult;
    m_matchResult = job->matchResult;
    JobSource source(job, m_uuid, [this](int percent) { Q_EMIT sig_sendCompareCalStepNum(m_winUuid, m_uuid, 2, percent); });
    kce5::KCompareOptions options;
    options.log = true;
    kce5::KCompareSteps steps(source, options);
    const struct {
        int (kce5::KCompareSteps::*call)();
        int percent;
    } order[] = {{&kce5::KCompareSteps::calcKind5Indices, 23}, {&kce5::KCompareSteps::calcKind9Indices, 26},
                 {&kce5::KCompareSteps::calcKind6Indices, 30}, {&kce5::KCompareSteps::calcKind7Indices, 38},
                 {&kce5::KCompareSteps::calMainMaterial, 62},  {&kce5::KCompareSteps::calRGGR, 77}};
    // The percentage goes out before the result is checked: if calcKind6Indices returns 6, 30 is
    // still sent, then the run ends with 6 and 38 never follows.
    for (const auto &step : order) {
        const int r = (steps.*step.call)();
        source.progress(step.percent);
        if (r > 0) {
            m_faultDetail = QStringLiteral("没有读取到工程的清单和人材机数据");
            return r;
        }
    }
    const int r = steps.fillProjectSummary(m_valuationFlag, m_province);
    if (r > 0)
        m_faultDetail = QStringLiteral("没有读取到工程的清单和人材机数据");
    return r;
}

#include "kservicejob.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

namespace kst {

Job::Job(int projectType)
    : m_pData(new KThreadData)
{
    m_pData->uuid = setUuid();
    // As a job of the program: the account logged in as it starts.
    m_pData->account = kglobal::jobAccount();
    auto *file = new KKCEFileData;
    file->fileName = QStringLiteral("/work/a.KCE5");
    file->estiType = projectType;
    m_pData->fileDatas.insert(file->fileName, file);
    int i = 0;
    for (const UnitProject &unit : {UnitProject{10, 3, 1}, UnitProject{11, 3, 2}}) {
        auto *node = new KBidnodeRecord;
        node->uuid = QStringLiteral("node-%1").arg(++i);
        node->normDbId = unit.normDbId;
        node->bqEstiStyle = unit.bqEstiStyle;
        node->estiType = unit.estiType;
        m_pData->queryData->bidNodeRecords.insert(node->uuid, node);
    }
    for (const char *db : {"5", "5", "6"}) {
        auto *resource = new KResourceRecord;
        resource->uuid = setUuid();
        resource->dbId = QLatin1String(db);
        m_pData->queryData->resources.insert(resource->uuid, resource);
    }
    KMatchResult *match = m_pData->matchResult;
    match->mcisingleprojid = setUuid();
    match->categorycode1 = QStringLiteral("101");
    match->categorycode2 = QStringLiteral("101001");
    match->projecttype = projectType == 1 ? 1 : 0;
    g_pMapThreadData->insert(m_pData->uuid, m_pData);
}

Job::~Job()
{
    g_pMapThreadData->remove(m_pData->uuid);
    delete m_pData;
}

QString Job::uuid() const { return m_pData->uuid; }

KBidnodeRecord *Job::node(int normDbId) const
{
    for (KBidnodeRecord *node : m_pData->queryData->bidNodeRecords)
        if (node->normDbId == normDbId)
            return node;
    return nullptr;
}

void Job::addNorm(const QString &dbId, int ownerKind)
{
    auto *norm = new KNormalItemRecord;
    norm->uuid = setUuid();
    norm->dbId = dbId;
    norm->ownerKind = ownerKind;
    m_pData->queryData->normItems.insert(norm->uuid, norm);
}

void Job::clearResources()
{
    qDeleteAll(m_pData->queryData->resources);
    m_pData->queryData->resources.clear();
}

} // namespace kst

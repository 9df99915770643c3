#pragma once
// What the comparison page tests share: the message centre, and the job data of one comparison
// window written into the process-wide job map and taken out again.
#include "kmxcharttestsupport.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard.h"

#include <QString>
#include <QStringList>

namespace tabtest {

inline void init()
{
    charttest::initApplication();
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
}

struct Project {
    QString jobId;
    QString name;
    double unitPrice;
    // Without records the job does not count as a compared project.
    bool withRecords = true;
};

// The jobs of one comparison window; they leave the job map with this object.
struct Jobs {
    QString window;
    KThreadDataHash *hash = new KThreadDataHash;

    Jobs(const QString &windowId, const QList<Project> &projects) : window(windowId)
    {
        g_pMapCompareThreadData->insert(window, hash);
        for (const Project &p : projects)
            add(p);
    }
    ~Jobs()
    {
        g_pMapCompareThreadData->remove(window);
        for (KThreadData *data : hash->values())
            delete data;
        delete hash;
    }
    Jobs(const Jobs &) = delete;
    Jobs &operator=(const Jobs &) = delete;

    void add(const Project &p)
    {
        auto *data = new KThreadData;
        data->uuid = p.jobId;
        data->matchResult->name = p.name;
        data->matchResult->unitprice = p.unitPrice;
        data->matchResult->bqEstiStyle = 3;
        if (p.withRecords) {
            auto *record = new KMatchResultChildRecord;
            record->modeltype = 1;
            record->pbselementcode = QStringLiteral("001");
            record->pbselementname = QStringLiteral("建筑工程");
            record->unitindex = p.unitPrice;
            data->matchResult->results << record;
        }
        hash->insert(p.jobId, data);
    }
    // The job leaves the map and is freed, as when its comparison is cleaned up.
    void drop(const QString &jobId) { delete hash->take(jobId); }
};

} // namespace tabtest

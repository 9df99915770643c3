/*
 * Looks up the jobs of one comparison in the global job map, afresh on each call, so callers keep
 * ids and not pointers. jobsWithRecords narrows the list that jobsWithResults collects.
 */
#include "kmxcomparejobs.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

namespace kmxdetail {

bool hasComparison(const QString &windowId)
{
    return g_pMapCompareThreadData && g_pMapCompareThreadData->value(windowId);
}

QList<Job> jobsWithResults(const QString &windowId)
{
    QList<Job> jobs;
    // The map itself or the window's entry may be missing; both give an empty list.
    const KThreadDataHash *table = g_pMapCompareThreadData ? g_pMapCompareThreadData->value(windowId) : nullptr;
    if (!table)
        return jobs;
    const auto snapshot = table->snapshot();
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        if (it.value() && it.value()->matchResult)
            jobs.append({it.key(), it.value()->matchResult});
    return jobs;
}

QList<Job> jobsWithRecords(const QString &windowId)
{
    QList<Job> jobs = jobsWithResults(windowId);
    // Runs backwards, so that removeAt does not shift the entries still to be checked.
    for (int i = jobs.size() - 1; i >= 0; --i)
        if (jobs.at(i).result->results.isEmpty())
            jobs.removeAt(i);
    return jobs;
}

KMatchResult *matchResultOf(const QString &windowId, const QString &jobId)
{
    const KThreadDataHash *table = g_pMapCompareThreadData ? g_pMapCompareThreadData->value(windowId) : nullptr;
    if (!table)
        return nullptr;
    const KThreadData *data = table->value(jobId);
    return data ? data->matchResult : nullptr;
}

QString parentCode(const QString &code)
{
    // "001002" gives "001"; "001" gives an empty string.
    return code.size() <= 3 ? QString() : code.left(code.size() - 3);
}

} // namespace kmxdetail

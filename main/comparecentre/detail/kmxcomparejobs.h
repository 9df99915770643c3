#pragma once
// The job data of one comparison as the detail charts read it. Every read goes through the
// window id: the job owner may free a comparison's entry at any time between two loads, so no
// chart keeps a pointer into the job map.
#include <QList>
#include <QPair>
#include <QString>

class KMatchResult;
class KMatchResultChildRecord;

namespace kmxdetail {

struct Job {
    QString id;
    KMatchResult *result;
};

// Whether the comparison has an entry in the job data.
bool hasComparison(const QString &windowId);
// The jobs of the comparison that have a match result, in the order the projects were added;
// empty when the comparison has no entry.
QList<Job> jobsWithResults(const QString &windowId);
// The same, without the jobs whose match result holds no index records.
QList<Job> jobsWithRecords(const QString &windowId);
// The match result of one job, null when the comparison, the job or its result is gone.
KMatchResult *matchResultOf(const QString &windowId, const QString &jobId);

// A code without its last three characters; empty for codes of three characters or fewer.
QString parentCode(const QString &code);

} // namespace kmxdetail

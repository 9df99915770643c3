/*
 * Sets up a pricing job by hand, without the processor: a container is unpacked into an emptied
 * work folder and a KThreadData is filled with the nodes a test needs. bidJob and singleJob both
 * go through app, freshDir and unzipFlat and hand back a Job with a raw pointer to that data.
 * registerJob then puts it in g_pMapThreadData under the job's uuid, and dropJob takes it out and
 * deletes it, so a test calls them in that order.
 */
#include "kpricingtest.h"
#include "ktestsupport.h"

#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

namespace kpt {

void app()
{
    // The static is initialised on the first call only, so helpers may call app() again without
    // making a second application.
    static const bool made = [] {
        ktest::application<QCoreApplication>("pricing_tests");
        // Objects a test left to deleteLater (a request's network manager among them) go before
        // the application: the manager's HTTP thread must not outlive it.
        ktest::beforeDeletingApplication([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });
        return true;
    }();
    (void)made;
}

QString fixture(const char *relative) { return QStringLiteral(KMX_FIXTURE_DIR "/") + QString::fromUtf8(relative); }

QString freshDir(const QString &name)
{
    // The process id keeps test programs running side by side apart: process 4711 with name x gets
    // kmx-pricing-tests-4711/x/ under the temp folder. A second call with the same name in one
    // process empties that folder first.
    const QString dir = QDir::tempPath() + QStringLiteral("/kmx-pricing-tests-%1/").arg(QCoreApplication::applicationPid()) + name + QLatin1Char('/');
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

bool unzipFlat(const QString &zip, const QString &folder, QStringList *names)
{
    QuaZip archive(zip);
    if (!archive.open(QuaZip::mdUnzip))
        return false;
    QDir().mkpath(folder);
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        const QString name = archive.getCurrentFileName();
        if (names)
            names->append(name);
        if (name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String("..")))
            continue;
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::ReadOnly))
            return false;
        // Only the last part of the name is kept, so s/B.KTB becomes B.KTB; of two entries with
        // the same last part the later overwrites the earlier.
        QFile out(QDir(folder).filePath(QFileInfo(name).fileName()));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(entry.readAll());
    }
    return true;
}

Job bidJob(const char *container, const QStringList &checked, const QString &name)
{
    app();
    Job job;
    job.uuid = setCommonUuid();
    job.workDir = freshDir(name);
    job.file = fixture(container);
    const QString folder = kce5::fileWorkFolder(job.workDir, 0);
    // ADD_FAILURE works in a function that returns a value, and going on gives the caller a Job
    // whose data dropJob can delete.
    if (!unzipFlat(job.file, folder))
        ADD_FAILURE() << "cannot unpack " << qPrintable(job.file);
    job.bidModel = folder + QStringLiteral("Bid.KTB");
    job.data = new KThreadData;
    job.data->uuid = job.uuid;
    auto *file = new KKCEFileData;
    file->fileKind = 2;
    file->fileName = QFileInfo(job.file).fileName();
    struct Node {
        int id, pid;
        const char *bidNodeId;
        int type;
    };
    // pid refers to another node's id: 1 is the root with -1, 2 hangs under it and both units
    // under 2.
    const Node nodes[] = {{1, -1, kpricing::kProjectNodeId, 0},
                          {2, 1, kpricing::kBuildingNodeId, 1},
                          {kpricing::kUnitARecordId, 2, kpricing::kUnitANodeId, 2},
                          {kpricing::kUnitBRecordId, 2, kpricing::kUnitBNodeId, 2}};
    for (const Node &n : nodes) {
        auto *node = new KBidNodeData;
        node->recordId = n.id;
        node->parentId = n.pid;
        node->bidNodeId = QString::fromUtf8(n.bidNodeId);
        node->nodeType = n.type;
        node->checked = checked.contains(node->bidNodeId);
        node->floorArea = n.type == 2 ? kpricing::kUnitFloorArea : 0;
        file->bidNodes.insert(node->bidNodeId, node);
    }
    job.data->fileDatas.insert(job.file, file);
    return job;
}

Job singleJob(const QString &name)
{
    app();
    Job job;
    job.uuid = setCommonUuid();
    job.workDir = freshDir(name);
    job.file = fixture(kpricing::kSampleSingle);
    const QString folder = kce5::fileWorkFolder(job.workDir, 0);
    if (!unzipFlat(job.file, folder))
        ADD_FAILURE() << "cannot unpack " << qPrintable(job.file);
    job.bidModel = folder + QStringLiteral("KCE.KTB");
    job.data = new KThreadData;
    job.data->uuid = job.uuid;
    auto *file = new KKCEFileData;
    file->fileKind = 1;
    auto *node = new KBidNodeData;
    // The id is newly made on each call, so a test has to take it from bidNodes.
    node->bidNodeId = setCommonUuid();
    node->nodeType = 2;
    node->checked = true;
    file->bidNodes.insert(node->bidNodeId, node);
    job.data->fileDatas.insert(job.file, file);
    return job;
}

void registerJob(const Job &job) { g_pMapThreadData->insert(job.uuid, job.data); }

void dropJob(const Job &job)
{
    // The entry goes before the object, so the map is not left with a pointer to deleted data. The
    // caller's Job still has the old pointer, so drop a job once.
    g_pMapThreadData->remove(job.uuid);
    delete job.data;
}

} // namespace kpt

// The pricing road on the large generated file (20 unit projects, 50,000 bill items) against the
// engine loading the same 21 model files: unpacking and the project tree, the query of every
// unit, the template reply of thousands of elements read, the bill calculator and the zipped
// upload bodies, without network. Fixture: make bench writes build/fixtures/pricing/large.KCE5
// and large-reply.json.
#include "benchratio.h"

#include "calc/kcalculator.h"
#include "process/kdokce5file.h"
#include "process/kworkfolders.h"
#include "service/ktemplatefetch.h"
#include "service/kuploads.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktbhandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace {

const QString kLarge = QStringLiteral(KMX_FIXTURE_DIR "/pricing/large.KCE5");
const QString kReply = QStringLiteral(KMX_FIXTURE_DIR "/pricing/large-reply.json");

QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_kce5_road";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

void road(benchmark::State &state)
{
    app();
    // No request leaves the process: the upload-flag check goes to a closed port and its reply
    // is never waited for.
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
    QFile replyFile(kReply);
    if (!replyFile.open(QIODevice::ReadOnly)) {
        state.SkipWithError("make bench writes the large fixture");
        return;
    }
    const QJsonObject reply = QJsonDocument::fromJson(replyFile.readAll()).object();
    qint64 bodyBytes = 0;
    for (auto _ : state) {
        auto worker = std::make_unique<KDoKCE5File>(QStringList{kLarge});
        const QString uuid = worker->uuid();
        KThreadData *job = g_pMapThreadData->value(uuid);
        worker->slot_openKCE5File();
        for (KKCEFileData *file : job->fileDatas)
            for (KBidNodeData *node : file->bidNodes)
                node->checked = node->nodeType == 2;
        worker->slot_nextGetQueryData(uuid);
        QList<KBidnodeRecord *> nodes = job->queryData->bidNodeRecords.values();
        ktemplate::applyMatch(reply, nodes, 1);
        for (const auto &kind : ktemplate::readData(reply, true)) {
            for (auto t = kind.second->cbegin(); t != kind.second->cend(); ++t)
                job->templates[kind.first].insert(t.key(), t.value());
            delete kind.second;
        }
        job->matchResult->floorarea = 50000;
        std::unique_ptr<KCalculator>(createCalculator(uuid))->run();
        KMatchingCalcResults results(uuid);
        KUploadDatas project(uuid, kwebreq::NoRequest());
        bodyBytes = zipData(QJsonDocument(results.document()).toJson(QJsonDocument::Compact)).size() +
                    zipData(QJsonDocument(project.document()).toJson(QJsonDocument::Compact)).size();
        const QString folder = worker->tempDir();
        worker.reset();
        QCoreApplication::processEvents();
        g_pMapThreadData->remove(uuid);
        delete job;
        DeleteTempDir(folder);
        g_lstBQNormal.clear();
    }
    state.counters["upload_bytes"] = double(bodyBytes);
}

void load(benchmark::State &state)
{
    app();
    // The 21 models unpacked once, outside the timing.
    const QString folder = QDir::tempPath() + QStringLiteral("/kce5-road-bench-models");
    static bool unpacked = false;
    if (!unpacked) {
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        KDoKCE5File worker({kLarge});
        worker.slot_openKCE5File();
        QDir(folder).removeRecursively();
        QDir().rename(kce5::fileWorkFolder(worker.tempDir(), 0), folder);
        unpacked = true;
    }
    const QStringList models = QDir(folder).entryList({QStringLiteral("*.KTB")}, QDir::Files);
    if (models.size() != 21) {
        state.SkipWithError("the large fixture has not 21 models");
        return;
    }
    for (auto _ : state)
        for (const QString &name : models) {
            KTBModel model;
            getKTBModel(model, QDir(folder).filePath(name));
            benchmark::DoNotOptimize(model.intf());
        }
}

} // namespace

BENCHMARK(road)->Name("engine:large")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(load)->Name("loadfiles:large")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }

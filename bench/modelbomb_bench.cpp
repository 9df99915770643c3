// Containers that inflate to a gigabyte of blanks behind the head of a model document, of the
// streaming reader's version and of the document reader's: how long the load takes to refuse
// them and how far it grows the resident memory (the bomb rule: within 2 s and 300 MB). Every
// load, timed or measured, must refuse its bomb, and the measured one within the 300 MB.
#include "../engine/persist/tests/ktbbombimages.h"
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "kvnexception.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

IKTBEngine *engine()
{
    static IKTBEngine *made = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        return e;
    }();
    return made;
}

const QByteArray kHeads[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel KTBModelNode=\"True\" DataFormatVersion=\"2.5.12\" "
    "BizVersion=\"\" SimpleDataIntf=\"False\">",
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel DataFormatVersion=\"2.0.0\">",
};

QString bombFile(int head)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb%1.ktb").arg(head));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(ktbbombs::container(ktbbombs::zerosBomb(1024, kHeads[head], ' ')));
    }
    return path;
}

bool refused(const QString &path)
{
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine()->createModel(false, nullptr));
    bool raised = false;
    try {
        model->loadFromFile(path);
    } catch (const KVNException &) {
        raised = true;
    }
    model->Release();
    return raised;
}

void BM_Refuse(benchmark::State &state)
{
    const QString path = bombFile(int(state.range(0)));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!refused(path))
            state.SkipWithError("the bomb loaded");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_RefusePeak(benchmark::State &state)
{
    const QString path = bombFile(int(state.range(0)));
    // A child that loads the bomb ends without its figures.
    double mb = 0;
    for (auto _ : state)
        mb = benchmem::peakGrowthMB([&] {
            if (!refused(path))
                _exit(3);
        });
    state.counters["ratio_MB"] = mb;
    if (mb < 0)
        state.SkipWithError("the bomb loaded in the measuring child");
    // The bomb rule's bound: a refusal grows the resident memory by 300 MB at the most, far below
    // the gigabyte the bomb inflates to.
    else if (mb > 300)
        state.SkipWithError(("refusing the bomb grew the memory by " + std::to_string(mb) + " MB, past 300").c_str());
}

} // namespace

// Argument 0: the streaming reader's head; 1: the document reader's.
BENCHMARK(BM_Refuse)->Name("bomb:refuse")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefusePeak)->Name("bomb:peak")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
// A failed refusal fails the program.
int main(int argc, char **argv) { return benchratio::main(argc, argv); }

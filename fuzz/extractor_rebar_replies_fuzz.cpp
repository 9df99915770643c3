// Reads the fuzzer's bytes as the rebar service's two definition replies, copied into the
// generated rebar work model's tables as the first rebar step copies them. A reply that is taken
// holds an array; every row copied comes from it.
#include "rebar/krbindexcalc.h"

#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"

#include <QMutex>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class TFuzzTask final : public IExtractorTask {
public:
    QMutex *Lock() override { return &m_lock; }
    QByteArray TenantId() override { return "t"; }
    QByteArray Version() override { return "1"; }
    QByteArray ProjectId() override { return "p"; }
    QByteArray CategoryCode() override { return "01"; }
    TTaskInfo *TaskInfo() override { return nullptr; }
    QByteArray ProjectName() override { return "bars"; }
    double FloorArea() override { return 0; }
    double UnderArea() override { return 0; }
    double AboveArea() override { return 0; }
    double AreaOfFloor(int) override { return 0; }
    int SaveMode() override { return 1; }
    bool IsCancelled() override { return false; }
    void Fail() override {}
    void ReportProgress(const QByteArray &, const QByteArray &, int) override {}

private:
    QMutex m_lock;
};

const char *const kTables[] = {"ElementTypeDict", "ElementGroupDict", "KRBElement", "KRBFeature", "KRBExtenalProperty"};

int rowCount(IKTBModel *model)
{
    int rows = 0;
    for (const char *name : kTables) {
        if (IKTBTable *t = model->findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(name))) {
            rows += t->recordCount();
            t->Release();
        }
    }
    return rows;
}

void clear(IKTBModel *model)
{
    for (const char *name : kTables) {
        if (IKTBTable *t = model->findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(name))) {
            t->clear();
            t->Release();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBModel *work = TKMXDataStorage::Instance()->LoadWorkModel(QStringLiteral("KRBFiles/KRBIndex.KTB"));
    if (!work)
        abort(); // the generated work model is missing
    static TFuzzTask task;
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    bool taken = false;
    try {
        taken = TKRBIndexCalc::CopyModelReply(reply, work, &task);
        taken = TKRBIndexCalc::CopyElementReply(reply, work, &task) || taken;
    } catch (const std::exception &) {
        // A value the engine cannot take for a field.
    }
    if (!taken && rowCount(work) != 0)
        abort();
    clear(work);
    return 0;
}

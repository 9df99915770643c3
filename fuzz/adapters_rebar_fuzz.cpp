// Hands the fuzzer's bytes as the collect-result store to the rebar adapter with a fixed floor
// table of two floors, without and with merging; each call must end with rows or an
// EQtyAdapterError, never a crash, a hang or unbounded growth.
#include "kqtyadapterintf.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include <QBuffer>
#include <QFileInfo>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

TGetKRBQtyRecords g_get = nullptr;
IKTBTable *g_floors = nullptr;

IKTBTable *floorTable()
{
    IKTBEngine *engine = nullptr;
    ktbGetEngine(&engine);
    IKTBModel *model = engine->createModel(false, nullptr);
    IKTBTable *created = model->executeSQL(
        QStringLiteral("create table Business.Floor (ID:[FieldKind=fkPrimaryKey; DataType=dtLongInt], "
                       "FloorID:[FieldKind=fkNormalData; DataType=dtLongInt], "
                       "Description:[FieldKind=fkNormalData; DataType=dtString; StrLength=100], "
                       "StartFloorNo:[FieldKind=fkNormalData; DataType=dtLongInt])"),
        false);
    if (created)
        created->Release();
    IKTBTable *table = model->findTable(QStringLiteral("Business"), QStringLiteral("Floor"));
    for (int floor = 1; floor <= 2; ++floor) {
        IKTBRecord *record = table->newRecord();
        record->setAsInteger(QStringLiteral("FloorID"), floor);
        record->setAsString(QStringLiteral("Description"), QStringLiteral("F%1").arg(floor));
        record->setAsInteger(QStringLiteral("StartFloorNo"), floor);
        table->append(record);
        record->Release();
    }
    return table; // kept with its model for the whole run
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/KRBAdapter/libKRBAdapter12.so";
    void *handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), dlerror());
        std::abort();
    }
    g_get = reinterpret_cast<TGetKRBQtyRecords>(dlsym(handle, "GetKRBQtyRecords"));
    g_floors = floorTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    for (int32_t merge = 0; merge <= 1; ++merge) {
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TKRBTotalDetailRecord result;
        try {
            g_get(&result, &stream, nullptr, g_floors, merge);
        } catch (const EQtyAdapterError &) {
        }
    }
    return 0;
}

// Hands the fuzzer's bytes as part 0 to both civil-works adapters, as a stream and as a part file
// beside a project file; each call must end with rows or an EQtyAdapterError, never a crash, a
// hang or unbounded growth.
#include "kqtyadapterintf.h"
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// One adapter's two entry points. Both adapters export the same pair, so the target can treat them
// alike in one loop.
struct Civil {
    TGetQtyStreamRecords streams = nullptr;
    TGetAllQtyRecords files = nullptr;
};

Civil g_civil[2];
QTemporaryDir *g_folder = nullptr;

Civil load(const QString &name)
{
    // The link is resolved to the real executable's directory, so the library is found whatever
    // the working directory is.
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + "/KVQAdapter/KVQ9/lib" + name + ".so";
    // The handle is never closed, because the returned pointers lead into the library. RTLD_LOCAL
    // keeps the equally named exports of the two adapters apart, and RTLD_NOW makes an unresolved
    // symbol fail here instead of in the middle of a run.
    void *handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), dlerror());
        std::abort();
    }
    return Civil{reinterpret_cast<TGetQtyStreamRecords>(dlsym(handle, "GetQtyStreamRecords")),
                 reinterpret_cast<TGetAllQtyRecords>(dlsym(handle, "GetAllQtyRecords"))};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_civil[0] = load(QStringLiteral("KVQAdapter66468"));
    g_civil[1] = load(QStringLiteral("KVQAdapter53030"));
    g_folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QString part = g_folder->path() + QStringLiteral("/ProjData_ 0.Qty");
    {
        // The block closes the file, and so flushes it, before an adapter opens it. Truncate drops
        // the tail of a longer earlier input.
        QFile out(part);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
    }
    const QByteArray project = QFile::encodeName(g_folder->path() + QStringLiteral("/ProjData.Qty"));
    for (const Civil &civil : g_civil) {
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        TKVQStreamList list{&stream};
        TKVQQtyRecordDynArray rows;
        try {
            civil.streams(&list, &rows);
        } catch (const EQtyAdapterError &) {
        }
        // A separate try, so an error from the stream call does not skip the file call, which gets
        // rows as the stream call left it.
        try {
            civil.files(project.constData(), &rows);
        } catch (const EQtyAdapterError &) {
        }
    }
    return 0;
}
